#!/usr/bin/env bash
# Runs a command with a private PostgreSQL server: initdb into a temp folder, start on a
# free loopback port, create a database, export HILO_TEST_PG_URL, run, stop, remove.
# Without PostgreSQL binaries the command runs without the URL (its PostgreSQL cases skip)
# unless HILO_REQUIRE_PG=1. PG_TEST_OPTS adds server options (the tests pass fsync=off;
# the bench passes nothing, so it measures a durable server).
set -euo pipefail

# Listing a test binary's cases (ctest's discovery) needs no server.
for arg in "$@"; do
  if [ "$arg" = --gtest_list_tests ]; then exec "$@"; fi
done

bindir=""
for d in /usr/lib/postgresql/*/bin; do
  [ -x "$d/initdb" ] && bindir="$d"
done
if [ -z "$bindir" ]; then
  if [ "${HILO_REQUIRE_PG:-0}" = 1 ]; then
    echo "pg-test: PostgreSQL binaries not found" >&2
    exit 1
  fi
  echo "pg-test: PostgreSQL not installed; PostgreSQL cases will skip" >&2
  exec "$@"
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/hilo-pg-XXXXXX")
chmod 755 "$dir"
as_pg=()
# postgres refuses to run as root.
if [ "$(id -u)" -eq 0 ]; then
  chown postgres: "$dir"
  as_pg=(runuser -u postgres --)
fi

cleanup() {
  "${as_pg[@]}" "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap cleanup EXIT

"${as_pg[@]}" "$bindir/initdb" -D "$dir/data" -U hilo --auth=trust -E UTF8 --no-locale \
  >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }

options() { echo "-h 127.0.0.1 -p $1 -k $dir -c max_connections=200 ${PG_TEST_OPTS:-}"; }

port=""
for attempt in $(seq 1 20); do
  candidate=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
  # Something answering there means the port is taken.
  if (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then continue; fi
  if "${as_pg[@]}" "$bindir/pg_ctl" -D "$dir/data" -w -t 60 -l "$dir/server.log" \
    -o "$(options "$candidate")" start >/dev/null 2>&1; then
    port=$candidate
    break
  fi
done
if [ -z "$port" ]; then
  echo "pg-test: could not start PostgreSQL" >&2
  cat "$dir/server.log" >&2 || true
  exit 1
fi

"${as_pg[@]}" "$bindir/createdb" -h 127.0.0.1 -p "$port" -U hilo hilo_test
export HILO_TEST_PG_URL="postgresql://hilo@127.0.0.1:$port/hilo_test"
# For tests that stop and start the database: "$HILO_TEST_PG_CTL stop -m fast", then
# "$HILO_TEST_PG_CTL start -o '$HILO_TEST_PG_OPTIONS'".
export HILO_TEST_PG_CTL="${as_pg[*]} $bindir/pg_ctl -D $dir/data -w -t 60 -l $dir/server.log"
export HILO_TEST_PG_OPTIONS
HILO_TEST_PG_OPTIONS=$(options "$port")
set +e
"$@"
status=$?
set -e
exit $status
