#!/usr/bin/env bash
# The scripts that tests and builds run look up what set-up installed and never install or fetch
# it themselves: with an empty cache each one fails at once, says which set-up to run, and leaves
# the cache as empty as it was.
set -euo pipefail
cd "$(dirname "$0")/../.."
status=0
# command | what its error must say
while IFS='|' read -r cmd says; do
  cache=$(mktemp -d)
  set +e
  err=$(HILO_CACHE=$cache $cmd 2>&1 >/dev/null)
  rc=$?
  set -e
  left=$(find "$cache" -mindepth 1 ! -name .lock ! -path "$cache/web-deps" ! -path "$cache/web-deps/src" |
    head -3)
  if [ "$rc" -eq 0 ] || [[ "$err" != *"$says"* ]] || [ -n "$left" ]; then
    echo "FAIL: $cmd exited $rc, said: ${err:-nothing}; left in the cache: ${left:-nothing}"
    status=1
  else
    echo "ok: $cmd"
  fi
  rm -rf "$cache"
done <<'CASES'
scripts/browser-deps.sh --path|scripts/deps.sh browser
scripts/console-test.sh /bin/true|scripts/deps.sh browser
scripts/web-test.sh|scripts/deps.sh browser
scripts/web-deps.sh|scripts/deps.sh web
CASES
exit "$status"
