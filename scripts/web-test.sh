#!/usr/bin/env bash
# The browser client's tests: the engine's unit tests under node, and a round played with real
# clicks in headless Chromium against a real hilo-server serving the page. Builds what is missing:
# the web libraries (once a machine, cached), the web preset and hilo-server (dev). Installs
# nothing and needs no network: scripts/deps.sh web browser sets all of it up first.
set -euo pipefail
cd "$(dirname "$0")/.."
node_path=$(./scripts/browser-deps.sh --path)
./scripts/web-deps.sh
cmake --preset web >/dev/null
cmake --build --preset web -j 4
if [ ! -x build/dev/server/hilo-server ]; then
  cmake --preset dev >/dev/null
  cmake --build --preset dev -j 4 --target hilo-server
fi
ctest --preset web
# The files run side by side: each starts its own servers on free loopback ports, its own browser
# and temporary folders, and copies the built page before it changes it.
files=(tests/web/play_test.cjs tests/web/phone_test.cjs tests/web/presses_test.cjs)
HILO_SERVER_BIN=$PWD/build/dev/server/hilo-server HILO_WEB_ROOT=$PWD/build/web/web/play \
  NODE_PATH=$node_path node --test --test-concurrency=${#files[@]} "${files[@]}"
