#!/usr/bin/env bash
# Runs every benchmark program of the release build (bench/*/bench_*).
set -euo pipefail
cd "$(dirname "$0")/.."
found=0
while IFS= read -r b; do
  found=1
  echo "== $b"
  "$b"
done < <(find build/release/bench -type f -name 'bench_*' -perm -u+x | sort)
[ "$found" = 1 ] || { echo "no benchmarks built under build/release/bench" >&2; exit 1; }
