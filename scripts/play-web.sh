#!/usr/bin/env bash
# ./hilo play --web: builds the browser client and serves it with hilo-server (release) on
# HILO_LISTEN (default 127.0.0.1:8670); open http://HOST:PORT/play/ in a browser.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/web-deps.sh
cmake --preset web >/dev/null
cmake --build --preset web -j 4
listen=${HILO_LISTEN:-127.0.0.1:8670}
echo "hilo: open http://$listen/play/ in a browser (Ctrl-C stops the server); the operator" \
  "console is on 127.0.0.1, the game's port plus one (HILO_CONSOLE_LISTEN)"
console=()
[ -n "${HILO_CONSOLE_LISTEN:-}" ] && console=(--console-listen "$HILO_CONSOLE_LISTEN")
exec ./build/release/server/hilo-server --listen "$listen" "${console[@]}" \
  --web-root "$PWD/build/web/web/play" "$@"
