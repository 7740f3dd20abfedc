#!/usr/bin/env bash
# ./hilo play --web: builds the browser client and serves it with hilo-server (release) on
# HILO_LISTEN (default 127.0.0.1:8670); open http://HOST:PORT/play/ in a browser.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/web-deps.sh
cmake --preset web >/dev/null
cmake --build --preset web -j 4
listen=${HILO_LISTEN:-127.0.0.1:8670}
echo "hilo: open http://$listen/play/ in a browser (Ctrl-C stops the server)"
exec ./build/release/server/hilo-server --listen "$listen" --web-root "$PWD/build/web/web/play" "$@"
