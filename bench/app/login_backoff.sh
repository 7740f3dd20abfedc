#!/usr/bin/env bash
# Device logins a starting client sends in SECONDS (default 10) to a hilo-server that refuses
# every login (its per-address login limit spent), counted from the client's "Login Failed" lines.
#   bench/app/login_backoff.sh HILO_SERVER HILO_BINARY [HILO_BINARY...]
set -euo pipefail
usage() { echo "usage: login_backoff.sh HILO_SERVER HILO_BINARY [HILO_BINARY...]"; }
case "${1:-}" in
  -h | --help) usage; exit 0 ;;
esac
if [ $# -lt 2 ]; then usage >&2; exit 2; fi
server_bin=$1
shift
seconds=${SECONDS_RUN:-10}
for tool in xvfb-run curl; do
  command -v "$tool" >/dev/null || { echo "login_backoff: $tool not found" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/hilo-login-XXXXXX")
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# No login is ever allowed: the limiter's bucket is empty and refills once in a lifetime.
echo '{"logins_per_minute": 1e-9, "login_burst": 0}' >"$work/config.json"
"$server_bin" --config "$work/config.json" --listen 127.0.0.1:0 --port-file "$work/port" \
  --db "$work/server.sqlite" >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")
# The bucket starts with one login in it: spend it.
curl -s -o /dev/null -X POST "http://127.0.0.1:$port/v1/login/device" -d '{}' || true
echo "login_backoff: ${seconds} s against a server refusing every login"
for bin in "$@"; do
  data=$(mktemp -d "$work/data-XXXXXX")
  timeout "$seconds" xvfb-run -a "$bin" --mute --data-dir "$data" \
    --server "http://127.0.0.1:$port" >"$data/out.log" 2>&1 || true
  failed=$(grep -c "Login Failed" "$data/out.log" || true)
  printf '%-40s %6d failed logins\n' "$bin" "$failed"
done
