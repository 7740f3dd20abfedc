#!/usr/bin/env bash
# Copies a hilo-server SQLite database into an empty PostgreSQL database, keeping every id,
# then checks row counts and that each balance equals the sum of its ledger.
#   scripts/sqlite-to-postgres.sh SQLITE_FILE POSTGRES_URL
# Stop the server on the SQLite file first. HILO_SERVER names the hilo-server binary
# (default: hilo-server on PATH); it creates the tables in PostgreSQL.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 SQLITE_FILE POSTGRES_URL" >&2; exit 2; }
db=$1 url=$2
server=${HILO_SERVER:-hilo-server}
for tool in sqlite3 psql; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 2; }
done
[ -f "$db" ] || { echo "no such file: $db" >&2; exit 2; }

# Both at this build's schema version: the SQLite file is upgraded in place first.
"$server" admin --db "$db" players >/dev/null
"$server" admin --db "$url" players >/dev/null
existing=$(psql "$url" -XAtqc "SELECT count(*) FROM accounts")
[ "$existing" = 0 ] || { echo "the PostgreSQL database already has accounts" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tables=(accounts sessions balances ledger purchases payouts title_settings idempotency bans
  credit_marks fraud_signals login_marks audit_log verified_views partner_installs)
for t in "${tables[@]}"; do
  # Accounts in creation order: PostgreSQL numbers them anew in that order.
  order=""
  [ "$t" = accounts ] && order="ORDER BY rowid"
  # A store last opened by an older server lacks the newer tables.
  if [ "$(sqlite3 "$db" "SELECT count(*) FROM sqlite_master WHERE name = '$t'")" = 0 ]; then
    case "$t" in
      idempotency) echo "player_id,key,operation,answer,time" >"$work/$t.csv"; continue ;;
      bans) echo "player_id,time" >"$work/$t.csv"; continue ;;
      credit_marks) echo "player_id,code,mark_ms" >"$work/$t.csv"; continue ;;
      fraud_signals) echo "id,player_id,call,reason,time" >"$work/$t.csv"; continue ;;
      login_marks) echo "player_id,address,first_seen,last_seen" >"$work/$t.csv"; continue ;;
      audit_log) echo "id,time,actor_kind,actor_id,address,action,player_id,target,value_before,value_after" >"$work/$t.csv"; continue ;;
      verified_views) echo "transaction_id,player_id,feature,time,used" >"$work/$t.csv"; continue ;;
      partner_installs) echo "transaction_id,player_id,partner,package,time" >"$work/$t.csv"; continue ;;
    esac
  fi
  sqlite3 -bail -header -csv "$db" "SELECT * FROM $t $order" >"$work/$t.csv"
done

# NULL (a device id or e-mail an account lacks) leaves SQLite as an empty field and comes back
# as NULL; columns holding empty texts are named in FORCE_NOT_NULL.
(
  cd "$work"
  psql "$url" -X -q -v ON_ERROR_STOP=1 --single-transaction <<'SQL'
\copy accounts(player_id,title,device_id,email,password_hash,display_name,created) FROM 'accounts.csv' WITH (FORMAT csv, HEADER, FORCE_NOT_NULL (password_hash, display_name))
\copy sessions FROM 'sessions.csv' WITH (FORMAT csv, HEADER)
\copy balances(player_id,code,balance,credit_mark_ms) FROM 'balances.csv' WITH (FORMAT csv, HEADER)
\copy ledger FROM 'ledger.csv' WITH (FORMAT csv, HEADER, FORCE_NOT_NULL (reason, ref))
\copy purchases(seq,purchase_id,player_id,item_id,price,currency,time) FROM 'purchases.csv' WITH (FORMAT csv, HEADER)
\copy payouts FROM 'payouts.csv' WITH (FORMAT csv, HEADER, FORCE_NOT_NULL (fields, status))
\copy title_settings FROM 'title_settings.csv' WITH (FORMAT csv, HEADER, FORCE_NOT_NULL (value))
\copy idempotency FROM 'idempotency.csv' WITH (FORMAT csv, HEADER)
\copy bans FROM 'bans.csv' WITH (FORMAT csv, HEADER)
\copy credit_marks FROM 'credit_marks.csv' WITH (FORMAT csv, HEADER)
\copy fraud_signals FROM 'fraud_signals.csv' WITH (FORMAT csv, HEADER, FORCE_NOT_NULL (call, reason))
\copy login_marks FROM 'login_marks.csv' WITH (FORMAT csv, HEADER)
\copy audit_log FROM 'audit_log.csv' WITH (FORMAT csv, HEADER, FORCE_NOT_NULL (actor_kind, actor_id, address, action, player_id, target, value_before, value_after))
\copy verified_views FROM 'verified_views.csv' WITH (FORMAT csv, HEADER)
\copy partner_installs FROM 'partner_installs.csv' WITH (FORMAT csv, HEADER)
SELECT setval(pg_get_serial_sequence('ledger', 'id'), (SELECT coalesce(max(id), 0) + 1 FROM ledger), false);
SELECT setval(pg_get_serial_sequence('purchases', 'seq'), (SELECT coalesce(max(seq), 0) + 1 FROM purchases), false);
SELECT setval(pg_get_serial_sequence('payouts', 'id'), (SELECT coalesce(max(id), 0) + 1 FROM payouts), false);
SELECT setval(pg_get_serial_sequence('audit_log', 'id'), (SELECT coalesce(max(id), 0) + 1 FROM audit_log), false);
SELECT setval(pg_get_serial_sequence('fraud_signals', 'id'), (SELECT coalesce(max(id), 0) + 1 FROM fraud_signals), false);
SQL
) >/dev/null

for t in "${tables[@]}"; do
  from=$(sqlite3 "$db" "SELECT count(*) FROM $t" 2>/dev/null || echo 0)
  to=$(psql "$url" -XAtqc "SELECT count(*) FROM $t")
  [ "$from" = "$to" ] || { echo "$t: $from rows in SQLite, $to in PostgreSQL" >&2; exit 1; }
done
mismatched=$(psql "$url" -XAtqc "SELECT count(*) FROM balances b LEFT JOIN
  (SELECT player_id, code, sum(delta) AS s FROM ledger GROUP BY 1, 2) l USING (player_id, code)
  WHERE b.balance <> coalesce(l.s, 0)")
[ "$mismatched" = 0 ] || { echo "$mismatched balances differ from their ledger" >&2; exit 1; }
echo "copied: $(for t in "${tables[@]}"; do printf '%s=%s ' "$t" "$(psql "$url" -XAtqc "SELECT count(*) FROM $t")"; done)"
