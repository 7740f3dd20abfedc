#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config clang-format curl
  libbullet-dev libsdl2-dev libimgui-dev libsqlite3-dev libpq-dev libcurl4-openssl-dev
  nlohmann-json3-dev libsodium-dev libboost-dev libspdlog-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  postgresql xvfb xauth libsecret-1-dev gnome-keyring clang libclang-rt-14-dev zlib1g-dev fonts-dejavu-core
  sqlite3 python3 xdg-utils xdotool x11-utils
  haproxy systemd dpkg-dev fakeroot)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
