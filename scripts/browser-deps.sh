#!/usr/bin/env bash
# Headless Chromium for browser tests: Debian's chromium, driven by playwright-core from npm,
# installed without its browser download (the system chromium is used) into build/browser.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v chromium >/dev/null; then
  echo "installing: chromium"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends chromium
fi
if [ ! -d build/browser/node_modules/playwright-core ]; then
  echo "installing: playwright-core (npm, no browser download)"
  mkdir -p build/browser
  (cd build/browser && npm install --ignore-scripts --no-audit --no-fund --silent playwright-core@1.66.1)
fi
