#!/usr/bin/env bash
# The browser tests' driver: playwright-core as tests/web/package-lock.json pins it (integrity
# checked by npm ci, install scripts off, so no browser is downloaded: Debian's chromium is used).
# It is installed once a machine into a cache keyed by the lock file, shared by every clone:
#   scripts/browser-deps.sh          install it when missing (scripts/deps.sh browser runs this)
#   scripts/browser-deps.sh --path   print its node_modules for NODE_PATH, or fail saying how to
#                                    set it, or chromium, up (the tests use this: they never install)
set -euo pipefail
cd "$(dirname "$0")/.."
lock=tests/web/package-lock.json
home=~  # the passwd entry's home where HOME is unset
cache=${HILO_CACHE:-${XDG_CACHE_HOME:-$home/.cache}/hilo}
key=$(cat tests/web/package.json "$lock" | sha256sum | cut -c1-16)
dir=$cache/browser/$key

if [ "${1:-}" = "--path" ]; then
  if ! command -v chromium >/dev/null && ! command -v chromium-browser >/dev/null; then
    echo "browser-deps: no chromium; run scripts/deps.sh browser" >&2
    exit 1
  fi
  if [ ! -f "$dir/.complete" ]; then
    echo "browser-deps: playwright-core is not installed; run scripts/deps.sh browser" >&2
    exit 1
  fi
  echo "$dir/node_modules"
  exit 0
fi

[ -f "$dir/.complete" ] && exit 0
for tool in node npm; do
  command -v "$tool" >/dev/null || { echo "browser-deps: no $tool; run scripts/deps.sh browser" >&2; exit 1; }
done
mkdir -p "$cache/browser"
exec 9>"$cache/browser/.lock"
flock 9
[ -f "$dir/.complete" ] && exit 0
echo "installing: playwright-core (npm, no browser download) into $dir"
rm -rf "$dir"
mkdir -p "$dir"
cp tests/web/package.json "$lock" "$dir/"
(cd "$dir" && npm ci --ignore-scripts --no-audit --no-fund --silent)
touch "$dir/.complete"
