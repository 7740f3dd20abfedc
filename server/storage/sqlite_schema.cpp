#include "server/storage/sqlite_schema.h"

#include <string>

namespace hilo::server {

namespace {

// Version 1 is the schema as it stood before versions were kept; every statement is "if not
// exists", so an unversioned database of any earlier build becomes version 1 in place.
const Migration kMigrations[] = {
    {1, "baseline", R"sql(
CREATE TABLE IF NOT EXISTS accounts (
  player_id TEXT PRIMARY KEY, title TEXT NOT NULL, device_id TEXT, email TEXT,
  password_hash TEXT NOT NULL, display_name TEXT NOT NULL, created INTEGER NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS accounts_device ON accounts(title, device_id);
CREATE UNIQUE INDEX IF NOT EXISTS accounts_email ON accounts(title, email);
CREATE TABLE IF NOT EXISTS sessions (
  token_hash TEXT PRIMARY KEY, player_id TEXT NOT NULL, title TEXT NOT NULL,
  created INTEGER NOT NULL, expires INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS balances (
  player_id TEXT NOT NULL, code TEXT NOT NULL,
  balance INTEGER NOT NULL CHECK (balance BETWEEN -2147483648 AND 2147483647),
  PRIMARY KEY (player_id, code)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS ledger (
  id INTEGER PRIMARY KEY AUTOINCREMENT, player_id TEXT NOT NULL, code TEXT NOT NULL,
  delta INTEGER NOT NULL, balance INTEGER NOT NULL, reason TEXT NOT NULL, ref TEXT NOT NULL,
  time INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS ledger_player ON ledger(player_id, id);
CREATE TABLE IF NOT EXISTS purchases (
  seq INTEGER PRIMARY KEY AUTOINCREMENT, purchase_id TEXT NOT NULL UNIQUE,
  player_id TEXT NOT NULL, item_id TEXT NOT NULL, price INTEGER NOT NULL,
  currency TEXT NOT NULL, time INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS purchases_player ON purchases(player_id, seq);
CREATE TABLE IF NOT EXISTS payouts (
  id INTEGER PRIMARY KEY AUTOINCREMENT, player_id TEXT NOT NULL,
  purchase_id TEXT NOT NULL UNIQUE, provider TEXT NOT NULL, fields TEXT NOT NULL,
  status TEXT NOT NULL, time INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS payouts_status ON payouts(status, id);
CREATE INDEX IF NOT EXISTS payouts_player ON payouts(player_id, id);
CREATE TABLE IF NOT EXISTS title_settings (
  title TEXT NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY (title, key));
CREATE TABLE IF NOT EXISTS idempotency (
  player_id TEXT NOT NULL, key TEXT NOT NULL, operation TEXT NOT NULL, answer TEXT NOT NULL,
  time INTEGER NOT NULL, PRIMARY KEY (player_id, key)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS credit_marks (
  player_id TEXT NOT NULL, code TEXT NOT NULL, mark_ms INTEGER NOT NULL,
  PRIMARY KEY (player_id, code)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS fraud_signals (
  id INTEGER PRIMARY KEY AUTOINCREMENT, player_id TEXT NOT NULL, call TEXT NOT NULL,
  reason TEXT NOT NULL, time INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS fraud_signals_player ON fraud_signals(player_id, id);
CREATE TABLE IF NOT EXISTS login_marks (
  player_id TEXT NOT NULL, address TEXT NOT NULL, first_seen INTEGER NOT NULL,
  last_seen INTEGER NOT NULL, PRIMARY KEY (player_id, address)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS login_marks_address ON login_marks(address, player_id);
-- Bans and the revocation epoch, with the indexes that end a player's sessions and sweep
-- expired ones without a scan.
CREATE INDEX IF NOT EXISTS sessions_player ON sessions(player_id);
CREATE INDEX IF NOT EXISTS sessions_expires ON sessions(expires) WHERE expires > 0;
CREATE TABLE IF NOT EXISTS bans (player_id TEXT PRIMARY KEY, time INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS revocations (
  id INTEGER PRIMARY KEY CHECK (id = 1), epoch INTEGER NOT NULL);
INSERT OR IGNORE INTO revocations(id, epoch) VALUES (1, 0);
)sql"},
    // Operator console sign-ins, shared by every process on the store.
    {2, "console_sessions", R"sql(
CREATE TABLE IF NOT EXISTS console_sessions (
  id_hash TEXT PRIMARY KEY, csrf TEXT NOT NULL, created INTEGER NOT NULL, last_used INTEGER NOT NULL) WITHOUT ROWID;
)sql"},
    // The audit trail of operator actions, and when and by whom each payout was decided.
    {3, "audit_log", R"sql(
CREATE TABLE IF NOT EXISTS audit_log (
  id INTEGER PRIMARY KEY AUTOINCREMENT, time INTEGER NOT NULL, actor_kind TEXT NOT NULL, actor_id TEXT NOT NULL,
  address TEXT NOT NULL, action TEXT NOT NULL, player_id TEXT NOT NULL, target TEXT NOT NULL,
  value_before TEXT NOT NULL, value_after TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS audit_log_player ON audit_log(player_id, id);
CREATE INDEX IF NOT EXISTS audit_log_action ON audit_log(action, id);
ALTER TABLE payouts ADD COLUMN decided_at INTEGER;
ALTER TABLE payouts ADD COLUMN decided_by TEXT;
)sql"},
    {4, "verified_views", R"sql(
CREATE TABLE IF NOT EXISTS verified_views (
  transaction_id TEXT PRIMARY KEY, player_id TEXT NOT NULL, feature TEXT NOT NULL,
  time INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS verified_views_player ON verified_views(player_id, time);
)sql"},
    {5, "partner_installs", R"sql(
CREATE TABLE IF NOT EXISTS partner_installs (
  transaction_id TEXT PRIMARY KEY, player_id TEXT NOT NULL, partner TEXT NOT NULL,
  package TEXT NOT NULL, time INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS partner_installs_player ON partner_installs(player_id, time);
)sql"},
    // The earning bucket's mark beside the balance it guards, so that a credit under the rules
    // is the add's one statement; the marks kept apart until now move there.
    {6, "balance_credit_marks", R"sql(
ALTER TABLE balances ADD COLUMN credit_mark_ms INTEGER;
UPDATE balances SET credit_mark_ms = (
  SELECT m.mark_ms FROM credit_marks m
  WHERE m.player_id = balances.player_id AND m.code = balances.code)
WHERE EXISTS (SELECT 1 FROM credit_marks m
              WHERE m.player_id = balances.player_id AND m.code = balances.code);
DELETE FROM credit_marks;
)sql"},
};

// SQLite answers 0 for a file whose user_version was never set. That is below step 1, so a new
// file and an unversioned one both run the whole list. The handle is local and resets the cached
// statement on return, so no read is left open when the caller commits.
int storedVersion(SqliteConnection& c) {
  auto s = c.prepare("PRAGMA user_version");
  return s.step() ? static_cast<int>(s.integer(0)) : 0;
}

}  // namespace

// The span points at a static array and stays valid for the life of the program. Steps run in
// array order, so a new one goes at the end with the next higher number; a step that files already
// carry is not run on them again, even if its text changes.
std::span<const Migration> sqliteMigrations() {
  return kMigrations;
}

// Only reads the number; it runs no step and takes no write lock.
int sqliteSchemaVersion(SqliteConnection& c) {
  return storedVersion(c);
}

// With steps 1 to 6 and a file at 4, the turns for 1 to 4 find nothing to do, then 5 and 6 each
// run and set user_version to 5 and then 6.
void migrateSqlite(SqliteConnection& c, std::span<const Migration> migrations) {
  const int known = latestVersion(migrations);
  const int from = storedVersion(c);
  // A file at 7 under a list that ends at 6 is refused here, before anything is written to it.
  if (from > known) throw SchemaTooNew(from, known);
  // An up-to-date file leaves without waiting for the write lock.
  if (from == known) return;
  // One step a transaction, each taking the write lock before it reads the version: of
  // processes starting at once on one file, each step is applied by one of them.
  for (const auto& m : migrations) {
    // A plain BEGIN would take the write lock only at the first write. Two processes could then
    // both read version 5 and both start step 6, whose ALTER TABLE ADD COLUMN fails when the
    // column is already there.
    c.exec("BEGIN IMMEDIATE");
    try {
      // The value in `from` may be stale by now, as another process can have applied steps since;
      // under the lock this number holds until the COMMIT.
      const int at = storedVersion(c);
      // Thrown inside the try, so the handler below ends the transaction first.
      if (at > known) throw SchemaTooNew(at, known);
      // The step is in the file already. The COMMIT ends an empty transaction; without it the next
      // turn's BEGIN would fail inside the one still open.
      if (at >= m.version) {
        c.exec("COMMIT");
        continue;
      }
      c.exec(m.sql);
      c.exec(("PRAGMA user_version = " + std::to_string(m.version)).c_str());
      c.exec("COMMIT");
      // Logged after the COMMIT has returned, so the line stands for a step that is in the file.
      spdlog::info("event=schema_migrated store=sqlite version={} name={}", m.version, m.name);
    } catch (...) {
      // Some errors make SQLite end the transaction by itself. A ROLLBACK with none open is an
      // error of its own and would take the place of the one being passed on.
      if (c.inTransaction()) c.exec("ROLLBACK");
      throw;
    }
  }
}

}  // namespace hilo::server
