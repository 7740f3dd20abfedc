#!/usr/bin/env bash
# The desktop client left alone: CPU (share of one core, as top shows it) and resident memory
# on an unchanged home scene and an unchanged game scene, each in its own Xvfb.
#   bench/app/idle.sh HILO_BINARY [HILO_BINARY...]
# Each binary runs each scene for SETTLE seconds (default 8), then top samples it for SAMPLE
# seconds (default 10). The backend is a loopback port nobody listens on, as when a player is
# offline. Give several binaries (an old and a new build) to compare them in one run; HILO_ARGS
# adds options to each client (--software-renderer).
set -euo pipefail
usage() { echo "usage: idle.sh HILO_BINARY [HILO_BINARY...]"; }
case "${1:-}" in
  "" | -h | --help) usage; [ $# -gt 0 ] && exit 0; exit 2 ;;
esac
for tool in Xvfb top; do
  command -v "$tool" >/dev/null || { echo "idle: $tool not found (apt-get install xvfb procps)" >&2; exit 1; }
done
settle=${SETTLE:-8}
sample=${SAMPLE:-10}
work=$(mktemp -d "${TMPDIR:-/tmp}/hilo-idle-XXXXXX")
xvfb=""
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

measure() {  # binary scene
  local bin=$1 scene=$2 data
  data=$(mktemp -d "$work/data-XXXXXX")
  Xvfb -displayfd 3 -screen 0 1024x1024x24 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  # shellcheck disable=SC2086
  DISPLAY=":$(cat "$work/display")" "$bin" --scene "$scene" --mute --seed 1 --width 540 --height 960 ${HILO_ARGS:-} \
    --data-dir "$data" --server http://127.0.0.1:9 >/dev/null 2>&1 &
  app=$!
  sleep "$settle"
  # top's first report counts from the process start: only the later ones are of the idle time.
  local cpu
  cpu=$(top -b -d "$sample" -n 2 -p "$app" | awk -v pid="$app" '$1 == pid { v = $9 } END { print v }')
  local rss
  rss=$(awk '/^VmRSS:/ { print int($2 / 1024) }' "/proc/$app/status")
  printf '%-50s %-10s cpu %6s %%   rss %4s MB\n' "$bin ${HILO_ARGS:-}" "$scene" "$cpu" "$rss"
  kill "$app"; wait "$app" 2>/dev/null || true; app=""
  kill "$xvfb"; wait "$xvfb" 2>/dev/null || true; xvfb=""
  rm -f "$work/display"
}

echo "idle: settle ${settle} s, top over ${sample} s, 540x960 under Xvfb"
for bin in "$@"; do
  for scene in HomeScene GameScene; do measure "$bin" "$scene"; done
done
