#!/usr/bin/env bash
# Runs a command with a hilo-server answering on the given address: when none answers there, it
# starts build/release/server/hilo-server on its embedded SQLite default, waits for its health
# check, and stops it when the command ends. That local server runs the stand-in ad network,
# signing with a key made for this run, so its rewarded videos are confirmed as a real
# network's would be, and the stand-in partner, whose app pages install through a postback
# signed with a secret made for this run.
#   scripts/with-server.sh http://127.0.0.1:8670 COMMAND...
set -euo pipefail
cd "$(dirname "$0")/.."
url=${1:?usage: with-server.sh URL COMMAND...}
shift
healthy() { curl -fsS --max-time 1 "$url/healthz" >/dev/null 2>&1; }
if healthy; then
  exec "$@"
fi
hostport=${url#*://}
hostport=${hostport%%/*}
server=./build/release/server/hilo-server
[ -x "$server" ] || { echo "hilo: $server is not built; run ./hilo play" >&2; exit 1; }
log=$(mktemp -t hilo-server.XXXXXX.log)
config=$(mktemp -t hilo-server.XXXXXX.json)
chmod 600 "$config"
seed=$(od -An -tx1 -N32 /dev/urandom | tr -d ' \n')
secret=$(od -An -tx1 -N24 /dev/urandom | tr -d ' \n')
printf '{"ad_network_standin": {"seed": "%s"}, "partner_standin": {"secret": "%s"}}\n' \
  "$seed" "$secret" >"$config"
"$server" --listen "$hostport" --config "$config" >"$log" 2>&1 &
pid=$!
stop() {
  kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  rm -f "$config"
}
trap stop EXIT INT TERM
for _ in $(seq 1 100); do
  healthy && break
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "hilo: the server did not start (its log: $log):" >&2
    tail -n 5 "$log" >&2
    exit 1
  fi
  sleep 0.1
done
healthy || { echo "hilo: the server did not answer $url/healthz in 10 s (log: $log)" >&2; exit 1; }
echo "hilo: started hilo-server on $hostport (log: $log); it stops when the game closes" >&2
"$@"
