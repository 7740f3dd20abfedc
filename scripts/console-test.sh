#!/usr/bin/env bash
# The operator console clicked through in headless Chromium against a real hilo-server
# (tests/web/console_test.cjs). With a folder, it also saves the console's screenshots there:
#   scripts/console-test.sh build/dev/server/hilo-server [docs/screenshots]
set -euo pipefail
cd "$(dirname "$0")/.."
server=$(realpath "$1")
shots=${2:+$(realpath "$2")}
./scripts/browser-deps.sh >&2
HILO_SERVER_BIN=$server HILO_CONSOLE_SHOTS=$shots NODE_PATH=$PWD/build/browser/node_modules \
  node --test tests/web/console_test.cjs
