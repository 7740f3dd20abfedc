#!/usr/bin/env bash
# Runs a command on a private session bus with an unlocked gnome-keyring secret service in a
# throw-away home, so the desktop keyring path of the credential storage is tested for real.
# Exits 77 (skipped) when dbus-run-session or gnome-keyring-daemon is missing.
set -euo pipefail
if ! command -v dbus-run-session >/dev/null || ! command -v gnome-keyring-daemon >/dev/null; then
  echo "keyring test skipped: needs dbus-run-session and gnome-keyring-daemon (apt-get install gnome-keyring)"
  exit 77
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# The keyring's own password is a test value of this throw-away home, nothing else.
exec dbus-run-session -- sh -c '
  printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  exec "$@"' sh "$@"
