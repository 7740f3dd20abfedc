#!/usr/bin/env bash
# The package as an operator installs it: `cmake --install` into a scratch prefix, the installed
# server started from there with its config in the prefix's etc/hilo and no other flags but the
# port files, its console found under share/hilo and served on its own listener, SIGHUP handled,
# and the systemd unit verified.
#   install-test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/hilo-install-XXXXXX")
pid=""
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
fail() { echo "install-test: $*" >&2; [ -f "$prefix/server.log" ] && cat "$prefix/server.log" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" --component server >/dev/null
for f in bin/hilo-server share/hilo/web-admin/index.html share/hilo/web-admin/console.js \
  lib/systemd/system/hilo-server.service etc/hilo/hilo-server.json \
  share/doc/hilo-server/operations.md; do
  [ -e "$prefix/$f" ] || fail "missing $f"
done
echo "installed: $(cd "$prefix" && find . -type f | sort | tr '\n' ' ')"
# The unit's Documentation= names the installed guide (under the configured prefix).
doc=$(sed -n 's#^Documentation=file://##p' "$prefix/lib/systemd/system/hilo-server.service")
[ -f "$prefix/share/doc/${doc#*/share/doc/}" ] || fail "Documentation=$doc is not installed"
"$prefix/bin/hilo-server" --version

# The operator's edit of the default config: a store and a log file of this prefix.
cat >"$prefix/etc/hilo/hilo-server.json" <<JSON
{"listen": "127.0.0.1:0", "db": "$prefix/var/hilo.db", "log_level": "info",
 "log_file": "$prefix/server.log", "password_cost": "minimum"}
JSON
"$prefix/bin/hilo-server" --port-file "$prefix/port" --console-port-file "$prefix/console-port" &
pid=$!
for _ in $(seq 1 1200); do
  [ -s "$prefix/port" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the installed server exited"
  sleep 0.1
done
[ -s "$prefix/port" ] || fail "the installed server did not listen"
port=$(cat "$prefix/port")
base="http://127.0.0.1:$port"
# The console's port file is written before the game's.
console="http://127.0.0.1:$(cat "$prefix/console-port")"
# Read whole before it is matched: grep -q leaves at the first match, and under pipefail the
# curl still writing the rest would fail the check.
health=$(curl -fsS "$base/healthz") && grep -q '"ok":true' <<<"$health" || fail "/healthz"
page=$(curl -fsS "$console/admin/") && grep -qi "<html" <<<"$page" ||
  fail "the console's page is not served"
[ "$(curl -sS -o /dev/null -w '%{http_code}' "$base/admin/")" = 404 ] ||
  fail "the game's listener answers the console"
grep -q "event=listening" "$prefix/server.log" || fail "no listening line in the configured log"

mv "$prefix/server.log" "$prefix/server.log.1"
kill -HUP "$pid"
for _ in $(seq 1 600); do
  grep -qs "event=log_reopened output=file" "$prefix/server.log" && break
  sleep 0.1
done
grep -qs "event=log_reopened output=file" "$prefix/server.log" || fail "SIGHUP: no log_reopened"
curl -fsS "$base/healthz" >/dev/null || fail "the server did not survive SIGHUP"
kill -TERM "$pid"
wait "$pid" || fail "the installed server did not stop cleanly"
pid=""
echo "installed server: served, re-opened its log on SIGHUP, stopped with 0"

if command -v systemd-analyze >/dev/null; then
  # Verified as installed, its ExecStart pointed at this prefix's binary.
  mkdir -p "$prefix/unit"
  sed "s#^ExecStart=[^ ]*#ExecStart=$prefix/bin/hilo-server#" \
    "$prefix/lib/systemd/system/hilo-server.service" >"$prefix/unit/hilo-server.service"
  systemd-analyze verify "$prefix/unit/hilo-server.service" || fail "systemd-analyze verify"
  echo "systemd-analyze verify: hilo-server.service passes"
else
  echo "install-test: systemd-analyze not installed (scripts/deps.sh installs it)" >&2
  exit 1
fi
