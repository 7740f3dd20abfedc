#include "server/storage/postgres_schema.h"

#include <string>

namespace hilo::server {

namespace {

// Version 1 is the schema as it stood before versions were kept; every statement is "if not
// exists", so an unversioned database of any earlier build becomes version 1 in place.
const Migration kMigrations[] = {
    {1, "baseline", R"sql(
CREATE TABLE IF NOT EXISTS accounts (
  seq BIGSERIAL, player_id TEXT PRIMARY KEY, title TEXT NOT NULL, device_id TEXT, email TEXT,
  password_hash TEXT NOT NULL, display_name TEXT NOT NULL, created BIGINT NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS accounts_device ON accounts(title, device_id);
CREATE UNIQUE INDEX IF NOT EXISTS accounts_email ON accounts(title, email);
CREATE INDEX IF NOT EXISTS accounts_seq ON accounts(seq);
CREATE TABLE IF NOT EXISTS sessions (
  token_hash TEXT PRIMARY KEY, player_id TEXT NOT NULL, title TEXT NOT NULL,
  created BIGINT NOT NULL, expires BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS balances (
  player_id TEXT NOT NULL, code TEXT NOT NULL, balance INTEGER NOT NULL,
  PRIMARY KEY (player_id, code));
CREATE TABLE IF NOT EXISTS ledger (
  id BIGSERIAL PRIMARY KEY, player_id TEXT NOT NULL, code TEXT NOT NULL, delta BIGINT NOT NULL,
  balance INTEGER NOT NULL, reason TEXT NOT NULL, ref TEXT NOT NULL, time BIGINT NOT NULL);
CREATE INDEX IF NOT EXISTS ledger_player ON ledger(player_id, id);
CREATE TABLE IF NOT EXISTS purchases (
  seq BIGSERIAL PRIMARY KEY, purchase_id TEXT NOT NULL UNIQUE, player_id TEXT NOT NULL,
  item_id TEXT NOT NULL, price INTEGER NOT NULL, currency TEXT NOT NULL, time BIGINT NOT NULL);
CREATE INDEX IF NOT EXISTS purchases_player ON purchases(player_id, seq);
CREATE TABLE IF NOT EXISTS payouts (
  id BIGSERIAL PRIMARY KEY, player_id TEXT NOT NULL, purchase_id TEXT NOT NULL UNIQUE,
  provider TEXT NOT NULL, fields TEXT NOT NULL, status TEXT NOT NULL, time BIGINT NOT NULL);
CREATE INDEX IF NOT EXISTS payouts_status ON payouts(status, id);
CREATE INDEX IF NOT EXISTS payouts_player ON payouts(player_id, id);
CREATE TABLE IF NOT EXISTS title_settings (
  title TEXT NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY (title, key));
CREATE TABLE IF NOT EXISTS idempotency (
  player_id TEXT NOT NULL, key TEXT NOT NULL, operation TEXT NOT NULL, answer TEXT NOT NULL,
  time BIGINT NOT NULL, PRIMARY KEY (player_id, key));
-- Bucket marks as older servers kept them, and as the SQLite copy tool loads them; every start
-- moves them into their balance rows (kMoveMarks).
CREATE TABLE IF NOT EXISTS credit_marks (
  player_id TEXT NOT NULL, code TEXT NOT NULL, mark_ms BIGINT NOT NULL,
  PRIMARY KEY (player_id, code));
CREATE TABLE IF NOT EXISTS fraud_signals (
  id BIGSERIAL PRIMARY KEY, player_id TEXT NOT NULL, call TEXT NOT NULL, reason TEXT NOT NULL,
  time BIGINT NOT NULL);
CREATE INDEX IF NOT EXISTS fraud_signals_player ON fraud_signals(player_id, id);
CREATE TABLE IF NOT EXISTS login_marks (
  player_id TEXT NOT NULL, address TEXT NOT NULL, first_seen BIGINT NOT NULL,
  last_seen BIGINT NOT NULL, PRIMARY KEY (player_id, address));
CREATE INDEX IF NOT EXISTS login_marks_address ON login_marks(address, player_id);
-- Bans and the revocation epoch, with the indexes that end a player's sessions and sweep
-- expired ones without a scan.
CREATE INDEX IF NOT EXISTS sessions_player ON sessions(player_id);
CREATE INDEX IF NOT EXISTS sessions_expires ON sessions(expires) WHERE expires > 0;
CREATE TABLE IF NOT EXISTS bans (player_id TEXT PRIMARY KEY, time BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS revocations (
  id INTEGER PRIMARY KEY CHECK (id = 1), epoch BIGINT NOT NULL);
INSERT INTO revocations(id, epoch) VALUES (1, 0) ON CONFLICT DO NOTHING;
CREATE UNLOGGED TABLE IF NOT EXISTS call_limits (key TEXT PRIMARY KEY, tat_us BIGINT NOT NULL);
-- The earning bucket's mark beside the balance it guards.
ALTER TABLE balances ADD COLUMN IF NOT EXISTS credit_mark_ms BIGINT;
)sql"},
    // Operator console sign-ins, shared by every process on the store.
    {2, "console_sessions", R"sql(
CREATE TABLE IF NOT EXISTS console_sessions (
  id_hash TEXT PRIMARY KEY, csrf TEXT NOT NULL, created BIGINT NOT NULL, last_used BIGINT NOT NULL);
)sql"},
    // The audit trail of operator actions, and when and by whom each payout was decided.
    {3, "audit_log", R"sql(
CREATE TABLE IF NOT EXISTS audit_log (
  id BIGSERIAL PRIMARY KEY, time BIGINT NOT NULL, actor_kind TEXT NOT NULL, actor_id TEXT NOT NULL,
  address TEXT NOT NULL, action TEXT NOT NULL, player_id TEXT NOT NULL, target TEXT NOT NULL,
  value_before TEXT NOT NULL, value_after TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS audit_log_player ON audit_log(player_id, id);
CREATE INDEX IF NOT EXISTS audit_log_action ON audit_log(action, id);
ALTER TABLE payouts ADD COLUMN IF NOT EXISTS decided_at BIGINT;
ALTER TABLE payouts ADD COLUMN IF NOT EXISTS decided_by TEXT;
)sql"},
    {4, "verified_views", R"sql(
CREATE TABLE IF NOT EXISTS verified_views (
  transaction_id TEXT PRIMARY KEY, player_id TEXT NOT NULL, feature TEXT NOT NULL,
  time BIGINT NOT NULL, used BIGINT NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS verified_views_player ON verified_views(player_id, time);
)sql"},
    {5, "partner_installs", R"sql(
CREATE TABLE IF NOT EXISTS partner_installs (
  transaction_id TEXT PRIMARY KEY, player_id TEXT NOT NULL, partner TEXT NOT NULL,
  package TEXT NOT NULL, time BIGINT NOT NULL);
CREATE INDEX IF NOT EXISTS partner_installs_player ON partner_installs(player_id, time);
)sql"},
    // The earning bucket's mark beside its balance: here since the first version, and moved in
    // from credit_marks at every start.
    {6, "balance_credit_marks", R"sql(
ALTER TABLE balances ADD COLUMN IF NOT EXISTS credit_mark_ms BIGINT;
)sql"},
};

// Bucket marks loaded into credit_marks (older servers, the SQLite copy tool) move into their
// balance rows; of two marks for one balance the later, an emptier bucket, is kept.
const char* const kMoveMarks = R"sql(
WITH moved AS (DELETE FROM credit_marks RETURNING player_id, code, mark_ms)
UPDATE balances b SET credit_mark_ms = greatest(b.credit_mark_ms, m.mark_ms) FROM moved m
  WHERE b.player_id = m.player_id AND b.code = m.code;
)sql";

// Servers starting at once take turns on the schema.
const char* const kSchemaLock = "SELECT pg_advisory_xact_lock(8670)";

int storedVersion(PgConnection& c) {
  // Read from the catalog's table, not its cache (to_regclass), so that a server that waited
  // on the lock sees the table the one before it made.
  if (c.query("SELECT 1 FROM pg_tables WHERE schemaname = current_schema() AND "
              "tablename = 'schema_migrations'",
              {})
          .rows() == 0)
    return 0;
  return static_cast<int>(
      c.query("SELECT coalesce(max(version), 0) FROM schema_migrations", {}).integer(0, 0));
}

}  // namespace

std::span<const Migration> postgresMigrations() {
  return kMigrations;
}

int postgresSchemaVersion(PgConnection& c) {
  return storedVersion(c);
}

void migratePostgres(PgConnection& c, std::span<const Migration> migrations) {
  const int known = latestVersion(migrations);
  // A database at this version needs no lock and no DDL, so a role with only the grants on
  // the tables can run the server.
  int at = storedVersion(c);
  if (at > known) throw SchemaTooNew(at, known);
  while (at < known) {
    PgTransaction t(c);
    c.exec(kSchemaLock);
    at = storedVersion(c);
    if (at > known) throw SchemaTooNew(at, known);
    if (at == known) break;
    if (at == 0)
      c.exec(
          "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, "
          "name TEXT NOT NULL, applied BIGINT NOT NULL)");
    const Migration* next = nullptr;
    for (const auto& m : migrations)
      if (m.version > at) {
        next = &m;
        break;
      }
    c.exec(next->sql);
    c.query(
        "INSERT INTO schema_migrations(version, name, applied) "
        "VALUES ($1::integer, $2, extract(epoch from now())::bigint)",
        {next->version, next->name});
    t.commit();
    at = next->version;
    spdlog::info("event=schema_migrated store=postgres version={} name={}", at, next->name);
  }
  c.exec(kMoveMarks);
}

}  // namespace hilo::server
