#!/usr/bin/env bash
# Starts the desktop client (./hilo play [SEED] [hilo options]) against HILO_SERVER (default the
# local one, started when none answers). With no display it says how to
# get one and plays a seeded headless session instead.
set -euo pipefail
cd "$(dirname "$0")/.."
seed=()
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  seed=(--seed "$1")
  shift
fi
server=${HILO_SERVER:-http://127.0.0.1:8670}
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  # A local hilo-server on its embedded SQLite default is started when none answers.
  exec ./scripts/with-server.sh "$server" ./build/release/src/hilo --server "$server" "${seed[@]}" "$@"
fi
echo "hilo: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); run it in a virtual one with 'xvfb-run -a ./hilo play'. Playing a headless session instead." >&2
exec ./build/release/src/hilo-sim --demo "${seed[1]:-7}"
