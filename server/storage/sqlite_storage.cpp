/*
 * Keeps accounts, sessions, balances, purchases, payouts and operator records in one SQLite file.
 * Reads borrow a connection from readers_ inside guarded(), while changes pass a lambda to
 * written(), which hands it the connection to write on. The helpers in the unnamed namespace take
 * that same connection, so a balance change, its ledger row, its audit row and the answer kept for
 * its key belong to one write. Several lambdas return an error after they have already changed
 * rows, so they depend on an error undoing the whole write. The constructor migrates the schema
 * before it opens the other connections.
 */
#include "server/storage/sqlite_storage.h"

#include <optional>

#include "server/storage/sqlite_schema.h"
#include "server/storage/store_fault.h"

namespace hilo::server {

namespace {

// The order is a contract with readAccount, which reads by position. A missing device id or e-mail
// is NULL in the table and comes out as an empty string, the reverse of bindOrNull on the way in.
const char* const kAccountColumns =
    "player_id, title, ifnull(device_id, ''), ifnull(email, ''), password_hash, display_name, "
    "created";

// The statement must stand on a row, that is, its last step() returned true.
AccountRecord readAccount(const SqliteStatement& s) {
  return AccountRecord{s.text(0), s.text(1), s.text(2),   s.text(3),
                       s.text(4), s.text(5), s.integer(6)};
}

// Adds the account with a balance and a ledger row for each opening currency. It opens no
// transaction of its own, so the caller's write has to make the rows appear together. A player id
// that is taken, or a device id or e-mail taken within the title, throws SqliteConstraint.
void insertAccountRow(SqliteConnection& c, const AccountRecord& a, const Balances& opening) {
  // A missing device id or e-mail must go in as NULL: a unique index treats NULLs as different
  // from each other, while a second empty string in the same title would be refused.
  c.prepare(
       "INSERT INTO accounts(player_id, title, device_id, email, password_hash, display_name, "
       "created) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
      .bind(1, a.playerId)
      .bind(2, a.title)
      .bindOrNull(3, a.deviceId)
      .bindOrNull(4, a.email)
      .bind(5, a.passwordHash)
      .bind(6, a.displayName)
      .bind(7, a.created)
      .step();
  // A player with no opening balances gets the account row alone; later credits to a currency then
  // need openBalance or setBalance first, since an add only updates a row that exists.
  for (const auto& [code, value] : opening) {
    c.prepare("INSERT INTO balances(player_id, code, balance) VALUES (?1, ?2, ?3)")
        .bind(1, a.playerId)
        .bind(2, code)
        .bind(3, std::int64_t{value})
        .step();
    // ?3 is both the change and the resulting balance, because the account starts from nothing: an
    // opening of 100 is logged as delta 100, balance 100. The player's deltas therefore add up to
    // the balance from the first row on.
    c.prepare(
         "INSERT INTO ledger(player_id, code, delta, balance, reason, ref, time) "
         "VALUES (?1, ?2, ?3, ?3, ?4, '', ?5)")
        .bind(1, a.playerId)
        .bind(2, code)
        .bind(3, std::int64_t{value})
        .bind(4, std::string_view(reason::kOpening))
        .bind(5, a.created)
        .step();
  }
}

// `balance` is the value after the change, so a delta of -30 on 100 is passed with 70. The caller
// takes it from the statement that made the change, within the same write, so no other change can
// fall between the two.
void insertLedgerRow(SqliteConnection& c, const std::string& playerId, const std::string& code,
                     std::int64_t delta, std::int64_t balance, const std::string& why,
                     const std::string& ref, UnixSeconds time) {
  c.prepare(
       "INSERT INTO ledger(player_id, code, delta, balance, reason, ref, time) "
       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
      .bind(1, playerId)
      .bind(2, code)
      .bind(3, delta)
      .bind(4, balance)
      .bind(5, why)
      .bind(6, ref)
      .bind(7, time)
      .step();
}

// Keeps an operator action with the values before and after, inside the change's own write;
// nothing when the action changed nothing (a second approval, a retried call).
void insertAuditRow(SqliteConnection& c, const AuditEntry* a, const std::string& before,
                    const std::string& after) {
  if (a == nullptr || before == after) return;
  // The id is left to AUTOINCREMENT, which auditTrail uses as its order and page mark. The player
  // and target come from the entry as given, so a caller that learns the player late must fill it
  // in first, as markPayout does.
  c.prepare(
       "INSERT INTO audit_log(time, actor_kind, actor_id, address, action, player_id, target, "
       "value_before, value_after) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
      .bind(1, a->time)
      .bind(2, a->by.kind)
      .bind(3, a->by.id)
      .bind(4, a->by.address)
      .bind(5, a->action)
      .bind(6, a->playerId)
      .bind(7, a->target)
      .bind(8, before)
      .bind(9, after)
      .step();
}

// Tells a missing balance from one that is too low, after a conditional update has matched no row.
bool balanceExists(SqliteConnection& c, const std::string& playerId, const std::string& code) {
  auto s = c.prepare("SELECT 1 FROM balances WHERE player_id = ?1 AND code = ?2");
  s.bind(1, playerId).bind(2, code);
  return s.step();
}

// A balance change in one statement. The credit variants also hold the earning rules: the
// bucket's mark lives in the balance row, so the WHERE checks the bucket and the SET moves the
// mark, as on PostgreSQL. The bucket math is takeFromBucket's, in double precision: ?4 the fill
// per millisecond, ?5 the mark of an untouched bucket, ?6 now in milliseconds, ?7 the capacity,
// ?8 whether a credit needs a balance of 0.
#define HILO_SQLITE_ADD(SET, WHERE)                                               \
  "UPDATE balances SET balance = balance + ?3" SET                                \
  " WHERE player_id = ?1 AND code = ?2 AND balance + ?3 BETWEEN -2147483648 AND " \
  "2147483647" WHERE " RETURNING balance"
// What the bucket holds now: the time since its mark times the fill rate, at most the capacity.
// With a fill of 0.001 per millisecond, a capacity of 60, a mark at 10000 and now at 40000 it is
// min(60, 0.001 * 30000) = 30. A NULL mark means no credit has moved it yet, and ?5 stands in.
#define HILO_SQLITE_LEVEL "min(?7, ?4 * (?6 - coalesce(credit_mark_ms, ?5)))"
// The mark at which the bucket would hold what the credit leaves. From a level of 30 a credit of
// 10 gives 40000 - 20 / 0.001 = 20000, and that mark reads as 20 at the same moment. It divides by
// the fill rate, so the rate must be above 0; applyDelta picks this statement only then.
#define HILO_SQLITE_MARK "(?6 - (" HILO_SQLITE_LEVEL " - ?3) / ?4)"
// floor() without SQLite's optional math functions: the cast rounds toward zero.
#define HILO_SQLITE_FLOOR(X) "(CAST(" X " AS INTEGER) - (" X " < CAST(" X " AS INTEGER)))"

// The range test sits in the WHERE so that a sum outside 32 bits matches no row instead of
// breaking the table's CHECK and throwing: 2147483647 plus 1 updates nothing, and whyNoAdd then
// finds the reason.
const char* const kAdd = HILO_SQLITE_ADD("", "");
// For a ceiling that sets no fill rate but asks for an empty balance.
const char* const kAddFromZero = HILO_SQLITE_ADD("", " AND balance = 0");
// SQLite computes SET from the row as it was, so the new mark and the test in the WHERE see the
// same old mark. The floor takes one off when the cast rounded up: -2.5 casts to -2, -2.5 < -2
// counts as 1, and the result is -3. An earlier mark means a slightly fuller bucket, so rounding
// costs the player nothing. The 1e-6 lets a credit of 10 pass when the doubles make the level
// 9.9999999.
const char* const kAddUnderCeiling =
    HILO_SQLITE_ADD(", credit_mark_ms = " HILO_SQLITE_FLOOR(HILO_SQLITE_MARK),
                    " AND (NOT ?8 OR balance = 0) AND ?3 <= " HILO_SQLITE_LEVEL " + 1e-6");

// Why an add's update matched no row, read in the same write; the answer for the caller.
Error whyNoAdd(SqliteConnection& c, const std::string& playerId, const std::string& code,
               std::int64_t delta, UnixSeconds time, const CreditCeiling* ceiling) {
  // Inside the same write the row is still as the failed update saw it, so the reason found is the
  // one that stopped it.
  auto s =
      c.prepare("SELECT balance, credit_mark_ms FROM balances WHERE player_id = ?1 AND code = ?2");
  s.bind(1, playerId).bind(2, code);
  // No row at all, so neither the range nor the ceiling came into play.
  if (!s.step()) return fail(ErrorCode::CurrencyNotFound, "the player holds no balance " + code);
  std::optional<std::int64_t> mark;
  // A NULL mark stays empty rather than turning into 0, which would be a real point in time.
  if (!s.isNull(1)) mark = s.integer(1);
  if (auto why = whyNotAdded(s.integer(0), mark, delta, time, ceiling)) return *why;
  // Nothing else stops the update inside one write; refused as unchanged rather than guessed.
  return fail(ErrorCode::ServiceUnavailable, "the balance could not be changed; try again");
}

// Spends the oldest unused view the claim allows; its transaction id, or nothing.
std::optional<std::string> spendView(SqliteConnection& c, const std::string& playerId,
                                     const ViewClaim& claim, UnixSeconds time) {
  // `used` is 0 for an unspent view and otherwise the time it was spent, so setting it both takes
  // the view and records when. The commas around both sides make the feature match whole names:
  // ',ab,cd,' contains ',ab,' but not ',a,'. The transaction id settles which of two views with
  // the same time goes first.
  auto s = c.prepare(
      "UPDATE verified_views SET used = ?4 WHERE transaction_id = (SELECT transaction_id FROM "
      "verified_views WHERE player_id = ?1 AND used = 0 AND time >= ?3 AND "
      "instr(',' || ?2 || ',', ',' || feature || ',') > 0 ORDER BY time, transaction_id LIMIT 1) "
      "RETURNING transaction_id");
  s.bind(1, playerId).bind(2, joinFeatures(claim)).bind(3, claim.notBefore).bind(4, time);
  // No view of that player is unspent, recent enough and of an allowed feature; nothing was
  // changed.
  if (!s.step()) return std::nullopt;
  return s.text(0);
}

// `sql` must select kAccountColumns, since the row goes to readAccount.
std::optional<AccountRecord> accountWhere(SqliteConnection& c, const char* sql,
                                          const std::string& a, const std::string& b = {}) {
  auto s = c.prepare(sql);
  s.bind(1, a);
  // An empty second value stays unbound, and an unbound parameter is NULL in SQLite. `email =
  // NULL` is true for no row, so an empty e-mail or device id finds nobody instead of some account
  // that has none.
  if (!b.empty()) s.bind(2, b);
  if (!s.step()) return std::nullopt;
  return readAccount(s);
}

// False when the key is kept already: the caller's transaction must then roll back.
bool keepKey(SqliteConnection& c, const std::string& playerId, const std::string& key,
             const KeptAnswer& answer, UnixSeconds time) {
  // On a conflict the insert does nothing and returns no row, so step() is false without an
  // exception, and the answer kept first stays as it was.
  auto s = c.prepare(
      "INSERT INTO idempotency(player_id, key, operation, answer, time) "
      "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT DO NOTHING RETURNING 1");
  s.bind(1, playerId).bind(2, key).bind(3, answer.operation).bind(4, answer.answer).bind(5, time);
  return s.step();
}

// Called last in a write, because the answer is made from the outcome, such as the new balance or
// payout id, which is known only then. A write without a key counts as kept, so callers need one
// test.
bool keepKeyed(SqliteConnection& c, const std::string& playerId, const KeyedWrite* keyed,
               const WriteOutcome& outcome, UnixSeconds time) {
  if (keyed == nullptr) return true;
  return keepKey(c, playerId, keyed->key, {keyed->operation, keyed->answer(outcome)}, time);
}

// Looks before the write changes anything, so that a repeated key is answered as such and not as,
// say, a balance too low for a second purchase. The insert in keepKey still has the last word.
bool keyKept(SqliteConnection& c, const std::string& playerId, const KeyedWrite* keyed) {
  if (keyed == nullptr) return false;
  auto s = c.prepare("SELECT 1 FROM idempotency WHERE player_id = ?1 AND key = ?2");
  s.bind(1, playerId).bind(2, keyed->key);
  return s.step();
}

// The same refusal for a key found at the start of a write and for one that the insert at its end
// turned down.
Error keyReused() {
  return fail(ErrorCode::IdempotencyKeyReused, "that idempotency key was used already");
}

// Payouts with their purchases' item, price and currency.
#define HILO_PAYOUT_SELECT                                                            \
  "SELECT o.id, o.player_id, o.purchase_id, o.provider, o.fields, o.status, o.time, " \
  "ifnull(p.item_id, ''), ifnull(p.price, 0), ifnull(p.currency, ''), "               \
  "ifnull(o.decided_at, 0), ifnull(o.decided_by, '') FROM payouts o "                 \
  "LEFT JOIN purchases p ON p.purchase_id = o.purchase_id "

// Positions follow HILO_PAYOUT_SELECT: 7 to 9 come from the purchase and are empty or 0 when the
// join finds none, 10 and 11 are 0 and empty until a decision is recorded. The statement must
// stand on a row.
PayoutRecord readPayout(const SqliteStatement& s) {
  return PayoutRecord{s.integer(0), s.text(1),     s.text(2),
                      s.text(3),    s.text(4),     s.text(5),
                      s.integer(6), s.text(7),     static_cast<std::int32_t>(s.integer(8)),
                      s.text(9),    s.integer(10), s.text(11)};
}

}  // namespace

// The order matters: the writer's connection migrates the file before the checkpointer, the log
// sync and the readers open it, so none of them meets a half-built schema.
SqliteStorage::SqliteStorage(const std::string& path, SqliteOptions options) {
  auto writer = std::make_unique<SqliteConnection>(path, options.sync);
  migrateSqlite(*writer);
  // Each write's savepoint journal in small blocks in memory. By default it sits in one
  // 64 KiB block that every release freed, and the allocator handed those pages back to the
  // system each time: a TLB flush on every core the server runs on.
  writer->exec("PRAGMA temp_store=MEMORY");
  checkpointer_ = std::make_unique<SqliteCheckpointer>(path, options.sync);
  // The connection is about to move into the writer. Moving a unique_ptr leaves the object where
  // it is, so this reference stays good for as long as the writer keeps the connection.
  SqliteConnection& watched = *writer;
  // In the other modes `log` stays null and the writer is given none.
  const bool syncsLog =
      options.sync == SqliteSync::Overlapped || options.sync == SqliteSync::AnswerFirst;
  std::unique_ptr<SqliteLogSync> log;
  if (syncsLog) {
    // Opens the "-wal" file, which must exist by then, so it has to come after the writer's
    // connection has been opened and used.
    log = std::make_unique<SqliteLogSync>(path);
    // committed() gives the schema number 1 and cover(1) syncs the log through it, before the
    // store takes its first write.
    log->cover(log->committed());  // the schema, written above without the writer
  }
  // Takes over the connection and the log; both locals are empty after this line.
  writer_ = std::make_unique<SqliteWriter>(std::move(writer), options.groupCommit, &storeHealth(),
                                           std::move(log), options.sync == SqliteSync::AnswerFirst);
  // The callback holds a bare pointer to the writer, so it can be set only once writer_ exists and
  // is good only while that writer lives.
  checkpointer_->watch(watched, [w = writer_.get()] { return w->alone(); });
  // Opened last, under the same sync mode as the writer.
  readers_ = std::make_unique<ConnectionPool<SqliteConnection>>(
      options.readers, [&] { return std::make_unique<SqliteConnection>(path, options.sync); });
}

// Shows that a reader can be had and that SQLite answers on it. It does not go through the writer,
// so it says nothing about whether writes get through.
Result<Done> SqliteStorage::ping() {
  return guarded(storeHealth(), "ping", [&]() -> Result<Done> {
    auto c = readers_->take();
    c->prepare("SELECT 1").step();
    return Done{};
  });
}

// Looks on a reader first, so the usual return visit costs no write, and goes to the writer only
// when the account has to be created.
Result<DeviceAccount> SqliteStorage::deviceAccount(const AccountRecord& candidate,
                                                   const Balances& opening, bool create) {
  return guarded(storeHealth(), "device_account", [&]() -> Result<DeviceAccount> {
    // One text for both lookups, so the check inside the write asks exactly what the first read
    // asked.
    const std::string sql = std::string("SELECT ") + kAccountColumns +
                            " FROM accounts WHERE title = ?1 AND device_id = ?2";
    {
      // The block gives the reader back to the pool before the write starts, so no reader is held
      // while waiting for it.
      auto c = readers_->take();
      if (auto found = accountWhere(*c, sql.c_str(), candidate.title, candidate.deviceId))
        return DeviceAccount{*found, false};
    }
    // The caller wanted a lookup only, and nothing was written.
    if (!create) return fail(ErrorCode::AccountNotFound, "no account with that device id");
    return written<DeviceAccount>(
        "device_account", [&](SqliteConnection& c) -> Result<DeviceAccount> {
          // Another login may have created it since the read above.
          if (auto found = accountWhere(c, sql.c_str(), candidate.title, candidate.deviceId))
            return DeviceAccount{*found, false};
          // When two logins from one new device both miss on the read, the first write inserts and
          // the second finds that row and returns it with false.
          insertAccountRow(c, candidate, opening);
          // True tells the caller that the account is new; the candidate is what was stored.
          return DeviceAccount{candidate, true};
        });
  });
}

// The unique index on title and e-mail decides whether the address is free, so two sign-ups at the
// same moment cannot both get it, as they could with a lookup made beforehand.
Result<AccountRecord> SqliteStorage::insertAccount(const AccountRecord& account,
                                                   const Balances& opening) {
  return written<AccountRecord>(
      "insert_account", [&](SqliteConnection& c) -> Result<AccountRecord> {
        // SqliteConstraint is a StoreFault, so if it left this lambda a taken address would look
        // like trouble with the store rather than an ordinary refusal.
        try {
          insertAccountRow(c, account, opening);
        } catch (const SqliteConstraint&) {
          return fail(ErrorCode::EmailAddressNotAvailable, "that e-mail address has an account");
        }
        return account;
      });
}

// An unknown player is a success with an empty optional; an error means the read itself failed.
Result<std::optional<AccountRecord>> SqliteStorage::findAccount(const std::string& playerId) {
  return guarded(storeHealth(), "find_account", [&]() -> Result<std::optional<AccountRecord>> {
    auto c = readers_->take();
    const std::string sql =
        std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE player_id = ?1";
    return accountWhere(*c, sql.c_str(), playerId);
  });
}

// Addresses are unique within a title only, so the same one can belong to a different account in
// each title.
Result<std::optional<AccountRecord>> SqliteStorage::findAccountByEmail(const std::string& title,
                                                                       const std::string& email) {
  return guarded(storeHealth(), "find_account_by_email",
                 [&]() -> Result<std::optional<AccountRecord>> {
                   auto c = readers_->take();
                   const std::string sql = std::string("SELECT ") + kAccountColumns +
                                           " FROM accounts WHERE title = ?1 AND email = ?2";
                   // With an empty address the second parameter stays NULL and the result is
                   // empty.
                   return accountWhere(*c, sql.c_str(), title, email);
                 });
}

// Comes in rowid order, the same as accountsPage, and holds the whole table in memory at once.
Result<std::vector<AccountRecord>> SqliteStorage::listAccounts() {
  return guarded(storeHealth(), "list_accounts", [&]() -> Result<std::vector<AccountRecord>> {
    auto c = readers_->take();
    const std::string sql =
        std::string("SELECT ") + kAccountColumns + " FROM accounts ORDER BY rowid";
    auto s = c->prepare(sql.c_str());
    std::vector<AccountRecord> out;
    while (s.step()) out.push_back(readAccount(s));
    return out;
  });
}

// The page mark is a player id, turned into that account's rowid. With rowids 1 to 5 and a limit
// of 2, an empty mark gives rows 1 and 2; passing the player of row 2 gives 3 and 4.
Result<std::vector<AccountRecord>> SqliteStorage::accountsPage(const std::string& afterPlayer,
                                                               std::int64_t limit) {
  return guarded(storeHealth(), "accounts_page", [&]() -> Result<std::vector<AccountRecord>> {
    auto c = readers_->take();
    // SQLite hands out rowids from 1, so 0 starts at the first account.
    std::int64_t after = 0;
    if (!afterPlayer.empty()) {
      auto s = c->prepare("SELECT rowid FROM accounts WHERE player_id = ?1");
      s.bind(1, afterPlayer);
      // An unknown id is refused; reading it as 0 would send a caller that walks the pages back to
      // the start.
      if (!s.step()) return fail(ErrorCode::InvalidRequest, "after names no player");
      after = s.integer(0);
    }
    const std::string sql = std::string("SELECT ") + kAccountColumns +
                            " FROM accounts WHERE rowid > ?1 ORDER BY rowid LIMIT ?2";
    auto s = c->prepare(sql.c_str());
    s.bind(1, after).bind(2, limit);
    std::vector<AccountRecord> out;
    while (s.step()) out.push_back(readAccount(s));
    return out;
  });
}

// The ban is tested by the insert itself, inside the write. A ban that commits first stops the
// session, and one that commits later deletes it in setBanned, so no session slips in between.
Result<Done> SqliteStorage::insertSession(const SessionRecord& session) {
  return written<Done>("insert_session", [&](SqliteConnection& c) -> Result<Done> {
    const bool inserted =
        c.prepare(
             "INSERT INTO sessions(token_hash, player_id, title, created, expires) "
             "SELECT ?1, ?2, ?3, ?4, ?5 WHERE NOT EXISTS "
             "(SELECT 1 FROM bans WHERE player_id = ?2) RETURNING 1")
            .bind(1, session.tokenHash)
            .bind(2, session.playerId)
            .bind(3, session.title)
            .bind(4, session.created)
            .bind(5, session.expires)
            .step();
    // The SELECT yields a row only when no ban exists, so an insert that returned nothing means a
    // banned player. A token hash that is already stored throws instead.
    if (!inserted) return fail(ErrorCode::PlayerBanned, "the player was stopped by the operator");
    return Done{};
  });
}

// A banned player's session is left out even if its row were still there. `expires` is handed back
// and not compared with the time here, so that test falls to the caller. The last column is the
// account's creation time, 0 when there is no account.
Result<std::optional<SessionRecord>> SqliteStorage::findSession(const std::string& tokenHash) {
  return guarded(storeHealth(), "find_session", [&]() -> Result<std::optional<SessionRecord>> {
    auto c = readers_->take();
    auto s = c->prepare(
        "SELECT s.token_hash, s.player_id, s.title, s.created, s.expires, "
        "coalesce(a.created, 0) FROM sessions s LEFT JOIN accounts a ON a.player_id = s.player_id "
        "WHERE s.token_hash = ?1 AND NOT EXISTS (SELECT 1 FROM bans b WHERE b.player_id = "
        "s.player_id)");
    s.bind(1, tokenHash);
    // An unknown token and a banned player give the same empty result.
    if (!s.step()) return std::optional<SessionRecord>{};
    return std::optional<SessionRecord>{
        SessionRecord{s.text(0), s.text(1), s.text(2), s.integer(3), s.integer(4), s.integer(5)}};
  });
}

// The table's CHECK keeps every balance within 32 bits, so the cast loses nothing. An unknown
// player gets an empty map, the same as a player without balances.
Result<Balances> SqliteStorage::balances(const std::string& playerId) {
  return guarded(storeHealth(), "balances", [&]() -> Result<Balances> {
    auto c = readers_->take();
    auto s = c->prepare("SELECT code, balance FROM balances WHERE player_id = ?1");
    s.bind(1, playerId);
    Balances out;
    while (s.step()) out[s.text(0)] = static_cast<std::int32_t>(s.integer(1));
    return out;
  });
}

// Checks the key, spends the view, changes the balance, logs it and keeps the answer, in that
// order within one write. A refusal at a later step has to undo the earlier ones: a credit that
// the ceiling turns down must not use up the view.
Result<std::int32_t> SqliteStorage::applyDelta(const std::string& playerId, const std::string& code,
                                               std::int64_t delta, const std::string& why,
                                               UnixSeconds time, const KeyedWrite* keyed,
                                               const CreditCeiling* ceiling,
                                               const ViewClaim* view) {
  return written<std::int32_t>("apply_delta", [&](SqliteConnection& c) -> Result<std::int32_t> {
    // Comes first so that a retried call does not spend a second view.
    if (keyKept(c, playerId, keyed)) return keyReused();
    std::string ref;
    if (view != nullptr) {
      auto spent = spendView(c, playerId, *view, time);
      if (!spent) return noViewToSpend();
      // Ties the ledger row to the view that paid for it.
      ref = viewRef(*spent);
    }
    // A ceiling without a fill rate has no bucket, and the bucket statement would divide by that
    // rate.
    const bool bucket = ceiling != nullptr && ceiling->perSecond > 0;
    const bool fromZero = ceiling != nullptr && ceiling->onlyFromZero;
    std::int64_t balance = 0;
    {
      // The bucket statement carries the zero-balance rule itself as ?8, so it is chosen first;
      // kAddFromZero serves a ceiling that has that rule alone.
      auto s = c.prepare(bucket ? kAddUnderCeiling : fromZero ? kAddFromZero : kAdd);
      s.bind(1, playerId).bind(2, code).bind(3, delta);
      if (bucket) {
        // Marks are in milliseconds, hence the fill per millisecond. ?5 is set back from the
        // origin by the time it takes to fill `start`: with an origin of 100 s, a start of 10 and
        // 2 per second it is 100000 - 10 / 0.002 = 95000, so at the origin the bucket reads 5000 *
        // 0.002 = 10.
        const double rate = ceiling->perSecond / 1000.0;
        s.bindReal(4, rate)
            .bindReal(5, static_cast<double>(ceiling->origin) * 1000.0 - ceiling->start / rate)
            .bindReal(6, static_cast<double>(time) * 1000.0)
            .bindReal(7, ceiling->capacity)
            .bind(8, std::int64_t{fromZero});
      }
      // The update tells only that no row matched; whyNoAdd reads the row to say which rule
      // stopped it.
      if (!s.step()) return whyNoAdd(c, playerId, code, delta, time, ceiling);
      balance = s.integer(0);
    }
    insertLedgerRow(c, playerId, code, delta, balance, why, ref, time);
    // The key may still turn out to be taken at this point. The balance and the ledger have
    // changed by then, so this error has to undo them.
    if (!keepKeyed(c, playerId, keyed, {static_cast<std::int32_t>(balance), 0, ""}, time))
      return keyReused();
    return static_cast<std::int32_t>(balance);
  });
}

// Puts the balance at a value instead of adding to it, and creates the row when the player has
// none in that currency.
Result<std::int32_t> SqliteStorage::setBalance(const std::string& playerId, const std::string& code,
                                               std::int32_t value, const std::string& why,
                                               UnixSeconds time, const AuditEntry* audit) {
  return written<std::int32_t>("set_balance", [&](SqliteConnection& c) -> Result<std::int32_t> {
    {
      // The balances table has no foreign key, so without this test a mistyped id would get a
      // balance of its own.
      auto s = c.prepare("SELECT 1 FROM accounts WHERE player_id = ?1");
      s.bind(1, playerId);
      if (!s.step()) return fail(ErrorCode::AccountNotFound, "no such player");
    }
    // A missing balance counts as 0, both in the ledger's delta and in the audit's old value.
    std::int64_t before = 0;
    {
      auto s = c.prepare("SELECT balance FROM balances WHERE player_id = ?1 AND code = ?2");
      s.bind(1, playerId).bind(2, code);
      if (s.step()) before = s.integer(0);
    }
    // On a conflict only the balance is replaced, so the credit mark in the same row stays and the
    // earning bucket is not refilled.
    c.prepare(
         "INSERT INTO balances(player_id, code, balance) VALUES (?1, ?2, ?3) "
         "ON CONFLICT(player_id, code) DO UPDATE SET balance = excluded.balance")
        .bind(1, playerId)
        .bind(2, code)
        .bind(3, std::int64_t{value})
        .step();
    // Setting 80 to 50 logs a delta of -30. The subtraction is done in 64 bits, since going from
    // -2147483648 to 2147483647 is a change of 4294967295. An unchanged value still gets a row,
    // with delta 0, while the audit row below is left out.
    insertLedgerRow(c, playerId, code, std::int64_t{value} - before, value, why, "", time);
    insertAuditRow(c, audit, std::to_string(before), std::to_string(value));
    return value;
  });
}

// Gives a player a starting balance in a currency once; it is not a way to change one.
Result<Done> SqliteStorage::openBalance(const std::string& playerId, const std::string& code,
                                        std::int32_t opening, UnixSeconds time) {
  return written<Done>("open_balance", [&](SqliteConnection& c) -> Result<Done> {
    {
      auto s = c.prepare("SELECT 1 FROM accounts WHERE player_id = ?1");
      s.bind(1, playerId);
      if (!s.step()) return fail(ErrorCode::AccountNotFound, "no such player");
    }
    {
      auto s = c.prepare(
          "INSERT INTO balances(player_id, code, balance) VALUES (?1, ?2, ?3) "
          "ON CONFLICT DO NOTHING RETURNING 1");
      s.bind(1, playerId).bind(2, code).bind(3, std::int64_t{opening});
      // The balance exists already. It stays as it is and no ledger row is written, so calling
      // this again is harmless to the sum of the deltas.
      if (!s.step()) return Done{};
    }
    insertLedgerRow(c, playerId, code, opening, opening, reason::kOpening, "", time);
    return Done{};
  });
}

// Takes the price, records the purchase, logs it and keeps the answer in one write, so there is no
// purchase without its payment.
Result<std::int32_t> SqliteStorage::purchase(const PurchaseRecord& p, const KeyedWrite* keyed) {
  return written<std::int32_t>("purchase", [&](SqliteConnection& c) -> Result<std::int32_t> {
    if (keyKept(c, p.playerId, keyed)) return keyReused();
    std::int64_t balance = 0;
    {
      // Test and subtraction are one statement: 100 with a price of 30 becomes 70, and with a
      // price of 120 matches no row and stays 100.
      auto s = c.prepare(
          "UPDATE balances SET balance = balance - ?3 WHERE player_id = ?1 AND code = ?2 "
          "AND balance >= ?3 RETURNING balance");
      s.bind(1, p.playerId).bind(2, p.currency).bind(3, std::int64_t{p.price});
      if (!s.step()) {
        // No row matched either because the balance is too low or because there is none, and the
        // caller is told which.
        if (balanceExists(c, p.playerId, p.currency))
          return fail(ErrorCode::InsufficientFunds, "the balance is below the price");
        return fail(ErrorCode::CurrencyNotFound, "the player holds no balance " + p.currency);
      }
      balance = s.integer(0);
    }
    // The purchase_id is unique, so recording the same one twice throws and the price is not taken
    // again. The seq given here is the order in which insertPayout looks at purchases.
    c.prepare(
         "INSERT INTO purchases(purchase_id, player_id, item_id, price, currency, time) "
         "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bind(1, p.purchaseId)
        .bind(2, p.playerId)
        .bind(3, p.itemId)
        .bind(4, std::int64_t{p.price})
        .bind(5, p.currency)
        .bind(6, p.time)
        .step();
    // Widened before the sign is turned, so the negation cannot overflow 32 bits. The purchase id
    // is the row's ref.
    insertLedgerRow(c, p.playerId, p.currency, -std::int64_t{p.price}, balance, reason::kPurchase,
                    p.purchaseId, p.time);
    if (!keepKeyed(c, p.playerId, keyed, {static_cast<std::int32_t>(balance), 0, ""}, p.time))
      return keyReused();
    return static_cast<std::int32_t>(balance);
  });
}

// `page.after` is the last id the caller has seen, and ids start at 1, so 0 gives the oldest rows.
// Ids of other players lie in between, so gaps are normal.
Result<std::vector<LedgerEntry>> SqliteStorage::ledger(const std::string& playerId,
                                                       const Page& page) {
  return guarded(storeHealth(), "ledger", [&]() -> Result<std::vector<LedgerEntry>> {
    auto c = readers_->take();
    auto s = c->prepare(
        "SELECT id, player_id, code, delta, balance, reason, ref, time FROM ledger "
        "WHERE player_id = ?1 AND id > ?2 ORDER BY id LIMIT ?3");
    s.bind(1, playerId).bind(2, page.after).bind(3, page.limit);
    std::vector<LedgerEntry> out;
    while (s.step())
      out.push_back(LedgerEntry{s.integer(0), s.text(1), s.text(2), s.integer(3),
                                static_cast<std::int32_t>(s.integer(4)), s.text(5), s.text(6),
                                s.integer(7)});
    return out;
  });
}

// Pays out the player's oldest purchase that has no payout yet and passes `check`. The caller does
// not name the purchase; it learns from the returned record which one was taken.
Result<PayoutRecord> SqliteStorage::insertPayout(const PayoutRecord& payout,
                                                 const KeyedWrite* keyed,
                                                 const PayoutCheck* check) {
  return written<PayoutRecord>("insert_payout", [&](SqliteConnection& c) -> Result<PayoutRecord> {
    if (keyKept(c, payout.playerId, keyed)) return keyReused();
    PayoutRecord stored = payout;
    {
      // A payout in whatever status takes its purchase out of the running, a rejected one too,
      // which matches the UNIQUE on payouts.purchase_id. The block closes this query before the
      // insert below changes the table it reads.
      auto s = c.prepare(
          "SELECT purchase_id, player_id, item_id, price, currency, time FROM purchases p "
          "WHERE player_id = ?1 AND NOT EXISTS "
          "(SELECT 1 FROM payouts o WHERE o.purchase_id = p.purchase_id) ORDER BY seq");
      s.bind(1, payout.playerId);
      std::optional<PurchaseRecord> fits;
      std::optional<Error> firstRefusal;
      // Stops at the first fit, so `check` is not run on later purchases.
      while (!fits && s.step()) {
        const PurchaseRecord bought{s.text(0), s.text(1),
                                    s.text(2), static_cast<std::int32_t>(s.integer(3)),
                                    s.text(4), s.integer(5)};
        // Without a check the oldest purchase fits.
        auto refused = check != nullptr ? (*check)(bought) : std::nullopt;
        if (!refused)
          fits = bought;
        else if (!firstRefusal)
          firstRefusal = refused;
      }
      // With purchases A and B both refused, the caller hears the reason for A, the older one. The
      // general message is for a player with nothing left to pay out.
      if (!fits) {
        if (firstRefusal) return *firstRefusal;
        return fail(ErrorCode::NoPurchaseToPayOut, "no purchase of that player is left to pay out");
      }
      // Overwrites whatever the caller had in these fields, so the record returned agrees with the
      // purchase found.
      stored.purchaseId = fits->purchaseId;
      stored.itemId = fits->itemId;
      stored.price = fits->price;
      stored.currency = fits->currency;
    }
    {
      auto s = c.prepare(
          "INSERT INTO payouts(player_id, purchase_id, provider, fields, status, time) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6) RETURNING id");
      s.bind(1, stored.playerId)
          .bind(2, stored.purchaseId)
          .bind(3, stored.provider)
          .bind(4, stored.fields)
          .bind(5, stored.status)
          .bind(6, stored.time);
      s.step();
      // The id exists only after the insert and is needed below for the kept answer.
      stored.id = s.integer(0);
    }
    if (!keepKeyed(c, stored.playerId, keyed, {0, stored.id, stored.purchaseId}, stored.time))
      return keyReused();
    return stored;
  });
}

// Filters are optional: no status and an empty player id each match everything. `page.after` is
// the last id seen.
Result<std::vector<PayoutRecord>> SqliteStorage::payouts(const PayoutFilter& filter) {
  return guarded(storeHealth(), "payouts", [&]() -> Result<std::vector<PayoutRecord>> {
    auto c = readers_->take();
    auto s = c->prepare(HILO_PAYOUT_SELECT
                        "WHERE (?1 IS NULL OR o.status = ?1) AND (?2 = '' OR o.player_id = ?2) "
                        "AND o.id > ?3 ORDER BY o.id LIMIT ?4");
    // Left unbound, ?1 is NULL and the first condition holds for every status.
    if (filter.status) s.bind(1, *filter.status);
    s.bind(2, filter.playerId).bind(3, filter.page.after).bind(4, filter.page.limit);
    std::vector<PayoutRecord> out;
    while (s.step()) out.push_back(readPayout(s));
    return out;
  });
}

// An unknown id is an empty optional, not an error.
Result<std::optional<PayoutRecord>> SqliteStorage::findPayout(std::int64_t id) {
  return guarded(storeHealth(), "find_payout", [&]() -> Result<std::optional<PayoutRecord>> {
    auto c = readers_->take();
    auto s = c->prepare(HILO_PAYOUT_SELECT "WHERE o.id = ?1");
    s.bind(1, id);
    if (!s.step()) return std::optional<PayoutRecord>{};
    return std::optional<PayoutRecord>{readPayout(s)};
  });
}

// Returns the signal as given, with the id the table assigned.
Result<FraudSignal> SqliteStorage::insertSignal(const FraudSignal& signal) {
  return written<FraudSignal>("insert_signal", [&](SqliteConnection& c) -> Result<FraudSignal> {
    auto s = c.prepare(
        "INSERT INTO fraud_signals(player_id, call, reason, time) VALUES (?1, ?2, ?3, ?4) "
        "RETURNING id");
    s.bind(1, signal.playerId).bind(2, signal.call).bind(3, signal.reason).bind(4, signal.time);
    FraudSignal kept = signal;
    if (s.step()) kept.id = s.integer(0);
    // Steps past the returned row until SQLite reports done, so the insert has run to its end
    // before the write does.
    while (s.step()) {
    }
    return kept;
  });
}

// An empty player id lists the signals of all players. Oldest first, from the id after
// `page.after`.
Result<std::vector<FraudSignal>> SqliteStorage::signals(const std::string& playerId,
                                                        const Page& page) {
  return guarded(storeHealth(), "signals", [&]() -> Result<std::vector<FraudSignal>> {
    auto c = readers_->take();
    auto s = c->prepare(
        "SELECT id, player_id, call, reason, time FROM fraud_signals "
        "WHERE (?1 = '' OR player_id = ?1) AND id > ?2 ORDER BY id LIMIT ?3");
    s.bind(1, playerId).bind(2, page.after).bind(3, page.limit);
    std::vector<FraudSignal> out;
    while (s.step())
      out.push_back(FraudSignal{s.integer(0), s.text(1), s.text(2), s.text(3), s.integer(4)});
    return out;
  });
}

// Moves a payout to a new status. A rejection also gives the price back to the player, with a
// ledger row, in the same write, so the status and the refund cannot part.
Result<PayoutMoved> SqliteStorage::markPayout(std::int64_t id, const PayoutMove& move) {
  return written<PayoutMoved>("mark_payout", [&](SqliteConnection& c) -> Result<PayoutMoved> {
    PayoutRecord payout;
    {
      // Copied out so that the query is closed before the same table is updated. payout.status
      // keeps the old status for the comparisons below.
      auto found = c.prepare(HILO_PAYOUT_SELECT "WHERE o.id = ?1");
      found.bind(1, id);
      if (!found.step()) return fail(ErrorCode::NotFound, "no payout with that id");
      payout = readPayout(found);
    }
    // Decides from the old and new status whether the move is allowed, before anything is changed.
    if (auto refused = payoutMoveRefused(payout.status, move.to)) return *refused;
    PayoutMoved moved{move.to, "", 0, 0};
    if (move.to == payout_status::kRejected) {
      // Only the upper end is tested, as a price is being added: 2147483600 plus 100 would pass
      // 2147483647, so no row matches and the payout keeps its status.
      auto s = c.prepare(
          "UPDATE balances SET balance = balance + ?3 WHERE player_id = ?1 AND code = ?2 "
          "AND balance + ?3 <= 2147483647 RETURNING balance");
      s.bind(1, payout.playerId).bind(2, payout.currency).bind(3, std::int64_t{payout.price});
      if (!s.step())
        return fail(ErrorCode::BalanceOutOfRange, "the refund would leave the 32-bit range");
      // The balance is read from the returned row, so it has to be taken before the loop below
      // steps past it.
      moved = {move.to, payout.currency, payout.price, static_cast<std::int32_t>(s.integer(0))};
      while (s.step()) {
      }
      // Carries the purchase id as its ref, as the purchase's own row does, so the two can be
      // matched up.
      insertLedgerRow(c, payout.playerId, payout.currency, payout.price, moved.balance,
                      reason::kPayoutRefund, payout.purchaseId, move.time);
    }
    // The decision's time and operator are written only when the status really changes. Approving
    // an approved payout again takes the other branch and leaves the first decision in place.
    if (move.audit != nullptr && payout.status != move.to) {
      c.prepare("UPDATE payouts SET status = ?2, decided_at = ?3, decided_by = ?4 WHERE id = ?1")
          .bind(1, id)
          .bind(2, move.to)
          .bind(3, move.audit->time)
          .bind(4, operatorName(move.audit->by))
          .step();
      // The entry is copied because the player is known only from the payout row, and the caller's
      // own entry is left untouched.
      AuditEntry entry = *move.audit;
      entry.playerId = payout.playerId;
      insertAuditRow(c, &entry, payout.status, move.to);
    } else {
      c.prepare("UPDATE payouts SET status = ?2 WHERE id = ?1").bind(1, id).bind(2, move.to).step();
    }
    // False for a repeated move, so the caller can tell it from a first one.
    moved.changed = payout.status != move.to;
    return moved;
  });
}

// Reads the answer kept for an earlier call with this key, from a reader and without a write. An
// empty result means that nothing is kept under the key.
Result<std::optional<KeptAnswer>> SqliteStorage::keptAnswer(const std::string& playerId,
                                                            const std::string& key) {
  return guarded(storeHealth(), "kept_answer", [&]() -> Result<std::optional<KeptAnswer>> {
    auto c = readers_->take();
    auto s =
        c->prepare("SELECT operation, answer FROM idempotency WHERE player_id = ?1 AND key = ?2");
    s.bind(1, playerId).bind(2, key);
    if (!s.step()) return std::optional<KeptAnswer>{};
    return std::optional<KeptAnswer>{KeptAnswer{s.text(0), s.text(1)}};
  });
}

Result<Done> SqliteStorage::keepAnswer(const std::string& playerId, const std::string& key,
                                       const KeptAnswer& answer, UnixSeconds time) {
  return written<Done>("keep_answer", [&](SqliteConnection& c) -> Result<Done> {
    // The result is dropped on purpose of the call: when the key is kept already, the first answer
    // stays and this still reports Done.
    keepKey(c, playerId, key, answer, time);
    return Done{};
  });
}

// True for the first report of a transaction id, false for a repeat. A repeat leaves the row
// alone, so it cannot turn a spent view back into an unspent one.
Result<bool> SqliteStorage::insertVerifiedView(const VerifiedView& v) {
  return written<bool>("insert_verified_view", [&](SqliteConnection& c) -> Result<bool> {
    auto s = c.prepare(
        "INSERT INTO verified_views(transaction_id, player_id, feature, time) "
        "VALUES (?1, ?2, ?3, ?4) ON CONFLICT(transaction_id) DO NOTHING RETURNING 1");
    s.bind(1, v.transactionId).bind(2, v.playerId).bind(3, v.feature).bind(4, v.time);
    return s.step();
  });
}

// Newest first, with the transaction id as tie-break so that the order is the same on each call.
// Spent views are listed too, with the time of spending in `used`.
Result<std::vector<VerifiedView>> SqliteStorage::verifiedViews(const std::string& playerId,
                                                               std::int64_t limit) {
  return guarded(storeHealth(), "verified_views", [&]() -> Result<std::vector<VerifiedView>> {
    auto c = readers_->take();
    auto s = c->prepare(
        "SELECT transaction_id, player_id, feature, time, used FROM verified_views "
        "WHERE player_id = ?1 ORDER BY time DESC, transaction_id DESC LIMIT ?2");
    s.bind(1, playerId).bind(2, limit);
    std::vector<VerifiedView> out;
    while (s.step())
      out.push_back(VerifiedView{s.text(0), s.text(1), s.text(2), s.integer(3), s.integer(4)});
    return out;
  });
}

// Works like insertVerifiedView: the transaction id is the key, and false means that it was
// recorded before.
Result<bool> SqliteStorage::insertPartnerInstall(const PartnerInstall& i) {
  return written<bool>("insert_partner_install", [&](SqliteConnection& c) -> Result<bool> {
    auto s = c.prepare(
        "INSERT INTO partner_installs(transaction_id, player_id, partner, package, time) "
        "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT(transaction_id) DO NOTHING RETURNING 1");
    s.bind(1, i.transactionId).bind(2, i.playerId).bind(3, i.partner).bind(4, i.package);
    s.bind(5, i.time);
    return s.step();
  });
}

// Newest first, at most `limit` rows; there is no page mark, so older rows are reached only by a
// larger limit.
Result<std::vector<PartnerInstall>> SqliteStorage::partnerInstalls(const std::string& playerId,
                                                                   std::int64_t limit) {
  return guarded(storeHealth(), "partner_installs", [&]() -> Result<std::vector<PartnerInstall>> {
    auto c = readers_->take();
    auto s = c->prepare(
        "SELECT transaction_id, player_id, partner, package, time FROM partner_installs "
        "WHERE player_id = ?1 ORDER BY time DESC, transaction_id DESC LIMIT ?2");
    s.bind(1, playerId).bind(2, limit);
    std::vector<PartnerInstall> out;
    while (s.step())
      out.push_back(PartnerInstall{s.text(0), s.text(1), s.text(2), s.text(3), s.integer(4)});
    return out;
  });
}

// Both counts come from one statement and so from one state of the file. Spent views are counted
// along with unspent ones.
Result<ConfirmedCounts> SqliteStorage::confirmedCounts(const std::string& playerId) {
  return guarded(storeHealth(), "confirmed_counts", [&]() -> Result<ConfirmedCounts> {
    auto c = readers_->take();
    auto s = c->prepare(
        "SELECT (SELECT COUNT(*) FROM verified_views WHERE player_id = ?1), "
        "(SELECT COUNT(*) FROM partner_installs WHERE player_id = ?1)");
    s.bind(1, playerId);
    if (!s.step()) return ConfirmedCounts{};
    return ConfirmedCounts{s.integer(0), s.integer(1)};
  });
}

// A title without settings gives an empty map. A setting that was cleared is missing from it, not
// present with an empty value.
Result<std::map<std::string, std::string>> SqliteStorage::titleSettings(const std::string& title) {
  return guarded(storeHealth(), "title_settings",
                 [&]() -> Result<std::map<std::string, std::string>> {
                   auto c = readers_->take();
                   auto s = c->prepare("SELECT key, value FROM title_settings WHERE title = ?1");
                   s.bind(1, title);
                   std::map<std::string, std::string> out;
                   while (s.step()) out[s.text(0)] = s.text(1);
                   return out;
                 });
}

// An empty value clears the setting by deleting its row.
Result<Done> SqliteStorage::setTitleSetting(const std::string& title, const std::string& key,
                                            const std::string& value, const AuditEntry* audit) {
  return written<Done>("set_title_setting", [&](SqliteConnection& c) -> Result<Done> {
    // The old value has to be read before the change below. It is needed for the audit row alone,
    // so without an entry the read is skipped. A missing setting counts as empty, so clearing one
    // that was not set leaves no audit row.
    if (audit != nullptr) {
      auto s = c.prepare("SELECT value FROM title_settings WHERE title = ?1 AND key = ?2");
      s.bind(1, title).bind(2, key);
      insertAuditRow(c, audit, s.step() ? s.text(0) : "", value);
    }
    if (value.empty()) {
      c.prepare("DELETE FROM title_settings WHERE title = ?1 AND key = ?2")
          .bind(1, title)
          .bind(2, key)
          .step();
    } else {
      c.prepare(
           "INSERT INTO title_settings(title, key, value) VALUES (?1, ?2, ?3) "
           "ON CONFLICT(title, key) DO UPDATE SET value = excluded.value")
          .bind(1, title)
          .bind(2, key)
          .bind(3, value)
          .step();
    }
    return Done{};
  });
}

// Each sign-in also sweeps out the sessions that have ended, so the table does not grow with old
// ones.
Result<Done> SqliteStorage::insertConsoleSession(const ConsoleSessionRecord& session,
                                                 const ConsoleSessionLife& life, UnixSeconds now) {
  return written<Done>("insert_console_session", [&](SqliteConnection& c) -> Result<Done> {
    // A session ends at the earlier of its last use plus the idle time and its creation plus the
    // longest life. Created at 0 and last used at 3300, with 600 idle and 3600 in all, it ends at
    // min(3900, 3600) = 3600.
    c.prepare("DELETE FROM console_sessions WHERE min(last_used + ?1, created + ?2) <= ?3")
        .bind(1, life.idleSeconds)
        .bind(2, life.maxSeconds)
        .bind(3, now)
        .step();
    c.prepare(
         "INSERT INTO console_sessions(id_hash, csrf, created, last_used) VALUES (?1, ?2, ?3, ?4)")
        .bind(1, session.idHash)
        .bind(2, session.csrf)
        .bind(3, session.created)
        .bind(4, session.lastUsed)
        .step();
    return Done{};
  });
}

// A lookup that also moves the last use forward, which is why it goes through the writer and not a
// reader. Empty means unknown or ended.
Result<std::optional<ConsoleSessionRecord>> SqliteStorage::useConsoleSession(
    const std::string& idHash, const ConsoleSessionLife& life, UnixSeconds now) {
  using Found = std::optional<ConsoleSessionRecord>;
  return written<Found>("use_console_session", [&](SqliteConnection& c) -> Result<Found> {
    auto s = c.prepare("SELECT csrf, created, last_used FROM console_sessions WHERE id_hash = ?1");
    s.bind(1, idHash);
    if (!s.step()) return Found();
    // The later of the two times, so a clock that runs behind cannot move the last use back.
    ConsoleSessionRecord r{idHash, s.text(0), s.integer(1), std::max(s.integer(2), now)};
    // Tests the last use as stored, not r.lastUsed, which is already at least `now` and would keep
    // an idle session from ever ending. The end moment itself counts as ended, the same as in the
    // sweep above.
    if (std::min(s.integer(2) + life.idleSeconds, r.created + life.maxSeconds) <= now) {
      c.prepare("DELETE FROM console_sessions WHERE id_hash = ?1").bind(1, idHash).step();
      return Found();
    }
    c.prepare("UPDATE console_sessions SET last_used = ?2 WHERE id_hash = ?1")
        .bind(1, idHash)
        .bind(2, r.lastUsed)
        .step();
    return Found(r);
  });
}

// Deleting a session that is not there is Done as well, so signing out twice is no error.
Result<Done> SqliteStorage::deleteConsoleSession(const std::string& idHash) {
  return written<Done>("delete_console_session", [&](SqliteConnection& c) -> Result<Done> {
    c.prepare("DELETE FROM console_sessions WHERE id_hash = ?1").bind(1, idHash).step();
    return Done{};
  });
}

// Newest first. `before` is the smallest id already seen, with 0 for the first page: of ids 1 to 5
// at a limit of 2, 0 gives 5 and 4, then 4 gives 3 and 2. An empty player or action matches
// everything.
Result<std::vector<AuditEntry>> SqliteStorage::auditTrail(const AuditFilter& f) {
  return guarded(storeHealth(), "audit_trail", [&]() -> Result<std::vector<AuditEntry>> {
    auto c = readers_->take();
    auto s = c->prepare(
        "SELECT id, time, actor_kind, actor_id, address, action, player_id, target, value_before, "
        "value_after FROM audit_log WHERE (?1 = '' OR player_id = ?1) AND (?2 = '' OR action = ?2) "
        "AND (?3 = 0 OR id < ?3) ORDER BY id DESC LIMIT ?4");
    s.bind(1, f.playerId).bind(2, f.action).bind(3, f.before).bind(4, f.limit);
    std::vector<AuditEntry> out;
    while (s.step())
      out.push_back(AuditEntry{s.integer(0),
                               s.integer(1),
                               {s.text(2), s.text(3), s.text(4)},
                               s.text(5),
                               s.text(6),
                               s.text(7),
                               s.text(8),
                               s.text(9)});
    return out;
  });
}

// Sets or lifts a ban and ends the player's sessions, all in one write, so a ban never stands
// beside a session that was open before it.
Result<Done> SqliteStorage::setBanned(const std::string& playerId, bool banned, UnixSeconds time,
                                      const AuditEntry* audit) {
  return written<Done>("set_banned", [&](SqliteConnection& c) -> Result<Done> {
    {
      auto known = c.prepare("SELECT 1 FROM accounts WHERE player_id = ?1");
      if (!known.bind(1, playerId).step())
        return fail(ErrorCode::AccountNotFound, "no such player");
    }
    // The state before is needed for the audit row, which insertAuditRow leaves out when a banned
    // player is banned again.
    bool was = false;
    {
      auto s = c.prepare("SELECT 1 FROM bans WHERE player_id = ?1");
      was = s.bind(1, playerId).step();
    }
    insertAuditRow(c, audit, was ? "true" : "false", banned ? "true" : "false");
    // Banning again replaces the row, so the ban's time becomes that of the latest call.
    if (banned)
      c.prepare("INSERT OR REPLACE INTO bans(player_id, time) VALUES (?1, ?2)")
          .bind(1, playerId)
          .bind(2, time)
          .step();
    else
      c.prepare("DELETE FROM bans WHERE player_id = ?1").bind(1, playerId).step();
    // Runs when a ban is lifted too, so the player has to sign in afresh either way.
    c.prepare("DELETE FROM sessions WHERE player_id = ?1").bind(1, playerId).step();
    // Moves on with each successful call, even one that changed no ban. A process that remembers
    // the epoch can compare it through revocationEpoch() and see that sessions were ended.
    c.prepare("UPDATE revocations SET epoch = epoch + 1 WHERE id = 1").step();
    return Done{};
  });
}

// Only a row in bans counts, so an unknown player is simply not banned.
Result<bool> SqliteStorage::isBanned(const std::string& playerId) {
  return guarded(storeHealth(), "is_banned", [&]() -> Result<bool> {
    auto c = readers_->take();
    auto s = c->prepare("SELECT 1 FROM bans WHERE player_id = ?1");
    s.bind(1, playerId);
    return s.step();
  });
}

// The migration puts in the single row with epoch 0, and the 0 here gives the same answer should
// the row be missing. setBanned moves it up by one.
Result<std::int64_t> SqliteStorage::revocationEpoch() {
  return guarded(storeHealth(), "revocation_epoch", [&]() -> Result<std::int64_t> {
    auto c = readers_->take();
    auto s = c->prepare("SELECT epoch FROM revocations WHERE id = 1");
    return s.step() ? s.integer(0) : std::int64_t{0};
  });
}

// Deletes at most `limit` sessions, so one sweep holds the writer for a bounded time. A result
// equal to the limit means that more may be left.
Result<std::int64_t> SqliteStorage::deleteExpiredSessions(UnixSeconds now, std::int64_t limit) {
  return written<std::int64_t>(
      "delete_expired_sessions", [&](SqliteConnection& c) -> Result<std::int64_t> {
        std::int64_t deleted = 0;
        {
          // An expiry of 0 marks a session that this sweep leaves alone. The `expires > 0` test
          // also has to stay for SQLite to use the partial index sessions_expires, which covers
          // only such rows. The limit sits in the subquery because DELETE takes one of its own
          // only in special builds of SQLite.
          auto s = c.prepare(
              "DELETE FROM sessions WHERE token_hash IN (SELECT token_hash FROM sessions "
              "WHERE expires > 0 AND expires <= ?1 LIMIT ?2) RETURNING 1");
          s.bind(1, now).bind(2, limit);
          while (s.step()) ++deleted;
        }
        return deleted;
      });
}

// One row for each player and address. A first login sets both times to `time`; a later one moves
// last_seen and leaves first_seen.
Result<Done> SqliteStorage::noteLogin(const std::string& playerId, const std::string& address,
                                      UnixSeconds time) {
  return written<Done>("note_login", [&](SqliteConnection& c) -> Result<Done> {
    c.prepare(
         "INSERT INTO login_marks(player_id, address, first_seen, last_seen) "
         "VALUES (?1, ?2, ?3, ?3) "
         "ON CONFLICT(player_id, address) DO UPDATE SET last_seen = excluded.last_seen")
        .bind(1, playerId)
        .bind(2, address)
        .bind(3, time)
        .step();
    return Done{};
  });
}

// Finds other players on the same device and from the same login address, as two separate lists of
// at most 100 each. A player who shares both is in both.
Result<SharedPlayers> SqliteStorage::playersSharing(const std::string& playerId) {
  return guarded(storeHealth(), "players_sharing", [&]() -> Result<SharedPlayers> {
    auto c = readers_->take();
    SharedPlayers out;
    {
      // The title is not compared, so accounts on one device in different titles are found. An
      // account without a device id has NULL there, and the comparison with '' is then not true,
      // so it matches nobody.
      auto s = c->prepare(
          "SELECT b.player_id FROM accounts a JOIN accounts b ON b.device_id = a.device_id "
          "AND b.player_id <> a.player_id WHERE a.player_id = ?1 AND a.device_id <> '' "
          "ORDER BY b.player_id LIMIT 100");
      s.bind(1, playerId);
      while (s.step()) out.device.push_back(s.text(0));
    }
    // DISTINCT, because two players who share three addresses would otherwise appear three times
    // and use up the limit.
    auto s = c->prepare(
        "SELECT DISTINCT b.player_id FROM login_marks a JOIN login_marks b "
        "ON b.address = a.address AND b.player_id <> a.player_id WHERE a.player_id = ?1 "
        "ORDER BY b.player_id LIMIT 100");
    s.bind(1, playerId);
    while (s.step()) out.address.push_back(s.text(0));
    return out;
  });
}

}  // namespace hilo::server
