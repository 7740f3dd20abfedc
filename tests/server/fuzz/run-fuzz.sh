#!/usr/bin/env bash
# Runs the router fuzz target (built with the project: tests/server/fuzz/CMakeLists.txt) for a
# bounded time from a few seed requests. Exit 77 (skipped) when this build has no fuzz target.
#   run-fuzz.sh FUZZ_TARGET CORPUS_DIR SECONDS
set -euo pipefail
target=$1 corpus=$2 seconds=$3
[ -x "$target" ] || {
  echo "fuzz: no fuzz target in this build (clang++ with libFuzzer: apt-get install clang)"
  exit 77
}
mkdir -p "$corpus"
# Seeds: one plausible request per route family.
printf '\x05\x01{"code":"CO","amount":5}' >"$corpus/add"
printf '\x07\x01{"item_id":"1 USD For Tier 1 Countries","price":2000,"currency":"CO"}' >"$corpus/buy"
printf '\x00\x00{"title":"HILO","device_id":"d","create":true}' >"$corpus/device"
printf '\x02\x00{"title":"HILO","display_name":"n","email":"a@b.co","password":"secret1"}' >"$corpus/reg"
printf '\x03\x01{"player_id":"@ME@","profile":true,"account":true,"currencies":true}' >"$corpus/info"
printf '\x0a\x00PlayfabIdValue=@ME@&email=a%%40b.co' >"$corpus/payout"
printf '\x10\x02{"player_id":"@ME@","code":"CO","balance":9}' >"$corpus/grant"
exec "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
  "$corpus"
