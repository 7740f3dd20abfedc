#!/usr/bin/env bash
# Builds the router fuzz target with clang and libFuzzer (apart from the main build)
# and runs it for a bounded time. Exit 77 (skipped) when clang or libFuzzer is missing.
#   run-fuzz.sh REPO_ROOT OUT_DIR SECONDS SOURCE...
set -euo pipefail
root=$1 out=$2 seconds=$3
shift 3
cxx=$(command -v clang++ || true)
[ -z "$cxx" ] && { echo "fuzz: clang++ not found, skipping"; exit 77; }
mkdir -p "$out/obj" "$out/corpus"
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer-no-link,address,undefined -I"$root"
  -DSPDLOG_COMPILED_LIB -DSPDLOG_FMT_EXTERNAL -DSPDLOG_SHARED_LIB -DFMT_SHARED)
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
  "$cxx" -x c++ -fsanitize=fuzzer - -o "$out/probe" 2>/dev/null; then
  echo "fuzz: libFuzzer not available to $cxx, skipping"
  exit 77
fi
objs=()
for src in "$@" "$root/tests/server/fuzz/fuzz_router.cpp"; do
  objs+=("$out/obj/$(basename "${src%.cpp}").o")
done
pids=()
for src in "$@" "$root/tests/server/fuzz/fuzz_router.cpp"; do
  o="$out/obj/$(basename "${src%.cpp}").o"
  "$cxx" "${flags[@]}" -c "$src" -o "$o" &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done
"$cxx" -fsanitize=fuzzer,address,undefined "${objs[@]}" -o "$out/fuzz_router" \
  -lsodium -lspdlog -lfmt -lpthread
# Seeds: one plausible request per route family.
printf '\x05\x01{"code":"CO","amount":5}' >"$out/corpus/add"
printf '\x07\x01{"item_id":"1 USD For Tier 1 Countries","price":2000,"currency":"CO"}' >"$out/corpus/buy"
printf '\x00\x00{"title":"HILO","device_id":"d","create":true}' >"$out/corpus/device"
printf '\x02\x00{"title":"HILO","display_name":"n","email":"a@b.co","password":"secret1"}' >"$out/corpus/reg"
printf '\x03\x01{"player_id":"@ME@","profile":true,"account":true,"currencies":true}' >"$out/corpus/info"
printf '\x0a\x00PlayfabIdValue=@ME@&email=a%%40b.co' >"$out/corpus/payout"
printf '\x10\x02{"player_id":"@ME@","code":"CO","balance":9}' >"$out/corpus/grant"
exec "$out/fuzz_router" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
  -print_final_stats=1 "$out/corpus"
