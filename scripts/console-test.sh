#!/usr/bin/env bash
# The operator console clicked through in headless Chromium against a real hilo-server
# (tests/web/console_test.cjs). With a folder, it also saves the console's screenshots there:
#   scripts/console-test.sh build/dev/server/hilo-server [docs/screenshots]
set -euo pipefail
cd "$(dirname "$0")/.."
server=$(realpath "$1")
shots=${2:+$(realpath "$2")}
# Installed by set-up (scripts/deps.sh test), never here.
node_path=$(./scripts/browser-deps.sh --path)
HILO_SERVER_BIN=$server HILO_CONSOLE_SHOTS=$shots NODE_PATH=$node_path \
  node --test tests/web/console_test.cjs
