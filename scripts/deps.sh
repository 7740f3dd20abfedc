#!/usr/bin/env bash
# Installs what a command needs, from Debian's packages, when any of it is missing, and fetches
# what that command would otherwise fetch later, so that running it needs no network:
#   scripts/deps.sh PROFILE...      PROFILE: play | web | browser | test | bench
#   play     the desktop client and hilo-server (./hilo play)
#   web      the browser build: Emscripten and the web libraries' sources (./hilo play --web)
#   browser  the browser tests' tooling: Debian's chromium, node and npm, then playwright-core
#   test     everything ./hilo test runs: play, web and browser, and the test tools
#   bench    the benchmarks (./hilo bench)
set -euo pipefail
cd "$(dirname "$0")/.."

# The package lists, one a profile. Add a package to the profile of the command that needs it.
play=(build-essential cmake ninja-build pkg-config python3 curl ca-certificates
  libbullet-dev libsdl2-dev libimgui-dev libsqlite3-dev libpq-dev libcurl4-openssl-dev
  nlohmann-json3-dev libsodium-dev libboost-dev libspdlog-dev libcli11-dev libsecret-1-dev
  zlib1g-dev fonts-dejavu-core xdg-utils)
# tcl: SQLite's amalgamation is generated with tclsh; dpkg-dev: apt-get source unpacks with it.
web=(emscripten nodejs tcl dpkg-dev)
browser=(chromium nodejs npm)
# The dev build builds the benchmarks too, and tests their command lines. haproxy, systemd,
# dpkg-dev and fakeroot: hilo-server's package and its proxy and unit files.
test=(libgtest-dev libgmock-dev libbenchmark-dev postgresql sqlite3 xvfb xauth xdotool x11-utils
  gnome-keyring clang libclang-rt-14-dev clang-format haproxy systemd dpkg-dev fakeroot)
bench=(libbenchmark-dev postgresql xvfb xauth)

# A package that is not needed where its command is already there (a Node.js build that carries
# its own npm, which Debian's npm package would conflict with).
declare -A command_of=([npm]=npm)

profiles=("$@")
[ ${#profiles[@]} -gt 0 ] || profiles=(play)
pkgs=()
fetch_web=0
fetch_browser=0
for profile in "${profiles[@]}"; do
  case "$profile" in
    play) pkgs+=("${play[@]}") ;;
    web) pkgs+=("${play[@]}" "${web[@]}") fetch_web=1 ;;
    browser) pkgs+=("${browser[@]}") fetch_browser=1 ;;
    test) pkgs+=("${play[@]}" "${web[@]}" "${browser[@]}" "${test[@]}") fetch_web=1 fetch_browser=1 ;;
    bench) pkgs+=("${play[@]}" "${bench[@]}") ;;
    *)
      echo "deps.sh: unknown profile '$profile' (play, web, browser, test, bench)" >&2
      exit 2
      ;;
  esac
done

missing=()
declare -A seen=()
for p in "${pkgs[@]}"; do
  [ -n "${seen[$p]:-}" ] && continue
  seen[$p]=1
  if [ -n "${command_of[$p]:-}" ] && command -v "${command_of[$p]}" >/dev/null; then
    continue
  fi
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[ "$fetch_web" = 1 ] && ./scripts/web-deps.sh fetch
[ "$fetch_browser" = 1 ] && ./scripts/browser-deps.sh
exit 0
