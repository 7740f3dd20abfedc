#!/usr/bin/env bash
# The browser build's tools from Debian: Emscripten, tclsh (SQLite's amalgamation) and dpkg-dev
# (apt-get source unpacks with it).
set -euo pipefail
echo "installing: emscripten tcl dpkg-dev"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends emscripten tcl dpkg-dev
