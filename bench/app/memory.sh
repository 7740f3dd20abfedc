#!/usr/bin/env bash
# Where an idle client's resident memory goes: its smaps summed by what each mapping is (the
# heap, other anonymous memory, the OpenGL emulation's JIT and driver, audio, SDL and X, the
# binary, the other libraries), with its thread count.
#   bench/app/memory.sh HILO_BINARY [HILO_BINARY...]
# Each binary runs the game scene (muted unless SOUND=1) for SETTLE seconds (default 8) in its
# own Xvfb, the backend a loopback port nobody listens on. HILO_ARGS adds options to each
# client (--software-renderer); other environment (LP_NUM_THREADS=...) passes through.
set -euo pipefail
usage() { echo "usage: memory.sh HILO_BINARY [HILO_BINARY...]"; }
case "${1:-}" in
  "" | -h | --help) usage; [ $# -gt 0 ] && exit 0; exit 2 ;;
esac
command -v Xvfb >/dev/null || { echo "memory: Xvfb not found (apt-get install xvfb)" >&2; exit 1; }
settle=${SETTLE:-8}
mute=--mute
[ "${SOUND:-0}" = 1 ] && mute=
work=$(mktemp -d "${TMPDIR:-/tmp}/hilo-memory-XXXXXX")
xvfb=""
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

measure() {  # binary
  local bin=$1 data
  data=$(mktemp -d "$work/data-XXXXXX")
  Xvfb -displayfd 3 -screen 0 1024x1024x24 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  # shellcheck disable=SC2086
  DISPLAY=":$(cat "$work/display")" "$bin" --scene GameScene $mute --seed 1 --width 540 --height 960 \
    ${HILO_ARGS:-} --data-dir "$data" --server http://127.0.0.1:9 >/dev/null 2>&1 &
  app=$!
  sleep "$settle"
  local threads
  threads=$(awk '/^Threads:/ { print $2 }' "/proc/$app/status")
  echo "$bin ${HILO_ARGS:-} (${threads} threads)"
  awk -v bin="$(readlink -f "$bin")" '
    /^[0-9a-f]+-[0-9a-f]+ / { name = (NF >= 6) ? $6 : ""; next }
    /^Rss:/ {
      kb = $2
      if (name == "[heap]") what = "heap (malloc)"
      else if (name == "") what = "anonymous (thread stacks and buffers, driver memory)"
      else if (name == "[stack]") what = "main stack"
      else if (name ~ /libLLVM/) what = "OpenGL emulation: LLVM JIT"
      else if (name ~ /dri|libgallium|libGL|libglapi|libEGL|libgbm|libdrm/) what = "OpenGL driver"
      else if (name ~ /libasound|libpulse|libsndfile|libpipewire|libjack|alsa/) what = "audio"
      else if (name ~ /libSDL2/) what = "SDL"
      else if (name ~ /libX|libxcb|libxshm/) what = "X client libraries"
      else if (name == bin) what = "hilo itself (code and data)"
      else if (name ~ /\.ttf$/) what = "fonts"
      else if (name ~ /^\[/) what = "kernel mappings"
      else what = "other libraries"
      sum[what] += kb; total += kb
    }
    END {
      for (w in sum) printf "  %6.1f MB  %s\n", sum[w] / 1024, w | "sort -rn"
      close("sort -rn")
      printf "  %6.1f MB  total resident\n", total / 1024
    }' "/proc/$app/smaps"
  kill "$app"; wait "$app" 2>/dev/null || true; app=""
  kill "$xvfb"; wait "$xvfb" 2>/dev/null || true; xvfb=""
  rm -f "$work/display"
}

for bin in "$@"; do measure "$bin"; done
