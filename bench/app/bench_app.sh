#!/usr/bin/env bash
# The desktop client's frame time while dice tumble, and its resident memory, under Xvfb.
#   bench/app/bench_app.sh [HILO_BINARY] [ROUNDS]
# Plays ROUNDS rounds (Hi each time) in a 540x960 window and prints the client's own figures:
# work per frame (start of the frame to the present, without the wait for the next frame) over
# all frames and over the frames in which the die moves, and resident memory at exit.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage() { echo "usage: bench_app.sh [HILO_BINARY] [ROUNDS]   (ROUNDS a whole number above 0, default 10)"; }
case "${1:-}" in
  -h | --help) usage; exit 0 ;;
  -*) echo "bench_app: unknown option $1" >&2; usage >&2; exit 2 ;;
esac
if [ $# -gt 2 ]; then usage >&2; exit 2; fi
bin=${1:-$here/../../build/release/src/hilo}
rounds=${2:-10}
if ! [[ "$rounds" =~ ^[0-9]+$ ]] || [ "$((10#$rounds))" -eq 0 ]; then
  echo "bench_app: ROUNDS must be a whole number above 0, not \"$rounds\"" >&2
  usage >&2
  exit 2
fi
if ! command -v xvfb-run >/dev/null; then
  echo "bench_app: xvfb-run not found (apt-get install xvfb)" >&2
  exit 1
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/hilo-bench-XXXXXX")
trap 'rm -rf "$dir"' EXIT
{
  echo "waitfor Play_Button_Hi 30"
  for _ in $(seq "$rounds"); do
    echo "waitfor Play_Button_Hi 30"
    echo "click Play_Button_Hi"
    echo "wait 3"
    echo "clickif CloseRoundLosePopupBoard_Button"
    echo "wait 0.1"
  done
  echo "quit"
} >"$dir/steps.txt"
echo "bench_app: $rounds rounds, $(basename "$bin"), 540x960 under Xvfb"
xvfb-run -a -s "-screen 0 1024x1024x24" "$bin" --scene GameScene --mute --stats --seed 1 --width 540 --height 960 \
  --data-dir "$dir" --script "$dir/steps.txt" 2> >(grep -v '^ALSA' >&2)
