/*
 * Keeps a game server's accounts, balances, purchases, payouts, sessions, bans, console sessions
 * and call limits in PostgreSQL. The constructor brings the schema up to date on a connection of
 * its own, then builds the pool that the store calls draw from. A call runs its body through
 * `retried`, or through `guarded` alone, takes a connection, sends its SQL and turns rows into
 * records; refusals come back as error values, while broken connections and undone transactions
 * travel as exceptions that decide whether the body runs again. Where several rows must change
 * together, they do so in one statement or one transaction, so a balance moves together with its
 * ledger row. Keyed writes also store their answer under the caller's idempotency key in that same
 * transaction, which is what makes a second run harmless.
 */
#include "server/storage/postgres_storage.h"
#include "server/core/log_text.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <optional>
#include <thread>

#include "server/storage/postgres_schema.h"

namespace hilo::server {

namespace {

// `readAccount` takes these columns by position, so the two must change together. `device_id` and
// `email` may be NULL in the table and come out as empty strings.
#define HILO_ACCOUNT_COLUMNS                                                        \
  "player_id, title, coalesce(device_id, ''), coalesce(email, ''), password_hash, " \
  "display_name, created"

// Payouts with their purchases' item, price and currency.
#define HILO_PAYOUT_SELECT                                                            \
  "SELECT o.id, o.player_id, o.purchase_id, o.provider, o.fields, o.status, o.time, " \
  "coalesce(p.item_id, ''), coalesce(p.price, 0), coalesce(p.currency, ''), "         \
  "coalesce(o.decided_at, 0), coalesce(o.decided_by, '') FROM payouts o "             \
  "LEFT JOIN purchases p ON p.purchase_id = o.purchase_id "

// Reads the columns of HILO_PAYOUT_SELECT by position, 0 to 11; a column added in the middle of
// that list shifts every later one here. The LEFT JOIN keeps a payout whose purchase row is
// absent, which then reads as an empty item and currency with price 0.
PayoutRecord readPayout(const PgResult& r, int i) {
  return PayoutRecord{r.integer(i, 0), r.text(i, 1),     r.text(i, 2),
                      r.text(i, 3),    r.text(i, 4),     r.text(i, 5),
                      r.integer(i, 6), r.text(i, 7),     static_cast<std::int32_t>(r.integer(i, 8)),
                      r.text(i, 9),    r.integer(i, 10), r.text(i, 11)};
}

AccountRecord readAccount(const PgResult& r, int row) {
  return AccountRecord{r.text(row, 0), r.text(row, 1), r.text(row, 2),   r.text(row, 3),
                       r.text(row, 4), r.text(row, 5), r.integer(row, 6)};
}

// Takes row 0 and ignores the rest, so it suits queries that match at most one account.
std::optional<AccountRecord> firstAccount(const PgResult& r) {
  if (r.rows() == 0) return std::nullopt;
  return readAccount(r, 0);
}

// Writes each opening balance with a ledger row whose delta equals the balance, so a player's
// ledger adds up from its first entry: opening 100 gives delta 100, balance 100. Needs the
// caller's transaction, or a failure halfway would leave an account with part of its balances.
void insertAccountRows(PgConnection& c, const AccountRecord& a, const Balances& opening) {
  for (const auto& [code, value] : opening) {
    c.query("INSERT INTO balances(player_id, code, balance) VALUES ($1, $2, $3::integer)",
            {a.playerId, code, value});
    c.query(
        "INSERT INTO ledger(player_id, code, delta, balance, reason, ref, time) "
        "VALUES ($1, $2, $3::bigint, $3::integer, $4, '', $5::bigint)",
        {a.playerId, code, value, reason::kOpening, a.created});
  }
}

// RETURNING yields a row only when the insert happened, so the row count tells a new account from
// a conflict. DO NOTHING names no column and therefore covers each unique constraint of the table,
// and a conflict does not abort the surrounding transaction as a unique violation would.
const char* const kInsertAccount =
    "INSERT INTO accounts(player_id, title, device_id, email, password_hash, display_name, "
    "created) VALUES ($1, $2, $3, $4, $5, $6, $7::bigint) ON CONFLICT DO NOTHING "
    "RETURNING player_id";

PgResult insertAccountRow(PgConnection& c, const AccountRecord& a) {
  return c.query(kInsertAccount,
                 {a.playerId, a.title, PgParam::orNull(a.deviceId), PgParam::orNull(a.email),
                  a.passwordHash, a.displayName, a.created});
}

// Asked after a purchase matched no row, to tell a balance that is too low from one that does not
// exist.
bool balanceExists(PgConnection& c, const std::string& playerId, const std::string& code) {
  return c.query("SELECT 1 FROM balances WHERE player_id = $1 AND code = $2", {playerId, code})
             .rows() > 0;
}

// False when the key is kept already (a racing call with the key waits here until the first
// commits): the caller's transaction must then roll back.
bool keepKey(PgConnection& c, const std::string& playerId, const std::string& key,
             const KeptAnswer& answer, UnixSeconds time) {
  return c.query(
              "INSERT INTO idempotency(player_id, key, operation, answer, time) "
              "VALUES ($1, $2, $3, $4, $5::bigint) ON CONFLICT DO NOTHING RETURNING 1",
              {playerId, key, answer.operation, answer.answer, time})
             .rows() == 1;
}

// Stores the write's answer beside the write itself and must be the last step before the commit,
// since the answer is built from the outcome. An unkeyed write has nothing to keep and counts as
// success.
bool keepKeyed(PgConnection& c, const std::string& playerId, const KeyedWrite* keyed,
               const WriteOutcome& outcome, UnixSeconds time) {
  if (keyed == nullptr) return true;
  return keepKey(c, playerId, keyed->key, {keyed->operation, keyed->answer(outcome)}, time);
}

// An early look that spares a repeated call its work. It cannot settle a race, because a key not
// yet committed is invisible here; the insert in `keepKey` does that.
bool keyKept(PgConnection& c, const std::string& playerId, const KeyedWrite* keyed) {
  return keyed != nullptr && c.query("SELECT 1 FROM idempotency WHERE player_id = $1 AND key = $2",
                                     {playerId, keyed->key})
                                     .rows() == 1;
}

Error keyReused() {
  return fail(ErrorCode::IdempotencyKeyReused, "that idempotency key was used already");
}

// A transaction only when the write is keyed: a plain change stays one statement.
class KeyedTransaction {
 public:
  // `needed` asks for a transaction even without a key, for writes that take more than one
  // statement. Callers declare this object after their connection, so it is destroyed first, while
  // the connection is still held.
  KeyedTransaction(PgConnection& c, const KeyedWrite* keyed, bool needed = false) {
    if (keyed != nullptr || needed) t_.emplace(c);
  }
  // Does nothing for a plain write, whose single statement has already committed by itself.
  void commit() {
    if (t_) t_->commit();
  }

 private:
  std::optional<PgTransaction> t_;
};

// A balance change and its ledger row in one statement. The credit variants also hold the
// earning rules: the bucket mark lives in the balance row, so the check and the take happen
// under the row's lock, and READ COMMITTED re-checks the WHERE against the row version a racing
// credit left, so two credits never take one allowance. The bucket math is takeFromBucket's, in
// double precision: $6 the fill per millisecond, $7 the mark of an untouched bucket, $8 now in
// milliseconds, $9 the capacity.
#define HILO_ADD_UPDATE(SET, WHERE)                                           \
  "WITH u AS (UPDATE balances SET balance = balance + $3::bigint" SET         \
  " WHERE player_id = $1 AND code = $2 "                                      \
  "AND balance::bigint + $3::bigint BETWEEN -2147483648 AND 2147483647" WHERE \
  " RETURNING balance) "                                                      \
  "INSERT INTO ledger(player_id, code, delta, balance, reason, ref, time) "   \
  "SELECT $1, $2, $3::bigint, balance, $4, '', $5::bigint FROM u RETURNING balance, id"
// What the bucket holds now: the time since the mark times the fill rate, capped at the capacity.
// At 0.002 per millisecond, a mark 5000 ms back and a capacity of 20, the level is 10. A NULL mark
// means no credit has gone through the bucket, and $7 stands in for it.
#define HILO_BUCKET_LEVEL \
  "least($9::float8, $6::float8 * ($8::float8 - coalesce(credit_mark_ms::float8, $7::float8)))"

// The plain credit or debit, bounded only by the 32-bit range. With a balance of 2147483640 and a
// delta of 10 the sum is formed as bigint, fails the BETWEEN and matches no row, instead of
// raising an overflow error.
const char* const kAdd = HILO_ADD_UPDATE("", "");
// The zero test sits in the UPDATE's own WHERE, so of two racing credits to an empty balance the
// second is tested against the balance the first left and matches nothing.
const char* const kAddFromZero = HILO_ADD_UPDATE("", " AND balance = 0");
// Taking from the bucket moves the mark so that the remainder is what it has filled since. With a
// level of 10, a delta of 4 and 0.002 per millisecond, the new mark is 6 / 0.002 = 3000 ms before
// now, which reads as 6 next time. The division needs $6 above zero. The 1e-6 lets a credit of
// exactly the whole level through despite rounding in the doubles, and $10 adds the zero-balance
// rule when both apply.
const char* const kAddUnderCeiling = HILO_ADD_UPDATE(
    ", credit_mark_ms = floor($8::float8 - (" HILO_BUCKET_LEVEL
    " - $3::bigint::float8) / $6::float8)::bigint",
    " AND (NOT $10::boolean OR balance = 0) AND $3::bigint::float8 <= " HILO_BUCKET_LEVEL
    " + 1e-6::float8");

// Doubles as text that PostgreSQL reads back to the very same double.
std::string exactDouble(double value) {
  // The shortest form that reads back exactly needs at most 24 characters for a double, so the
  // buffer cannot run out and the error code of `to_chars` is not looked at. No terminator is
  // written, hence the string is built from the two pointers.
  char text[32];
  auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// Why a credit's update matched no row, read afterwards; nothing when nothing explains it (the
// row changed in between), and the update may be tried again.
std::optional<Error> whyNoAdd(PgConnection& c, const std::string& playerId, const std::string& code,
                              std::int64_t delta, UnixSeconds time, const CreditCeiling* ceiling) {
  // Reads the row as it stands now, without a lock, so it may already differ from what the update
  // saw.
  auto b = c.query(
      "SELECT balance, credit_mark_ms IS NULL, coalesce(credit_mark_ms, 0) FROM balances "
      "WHERE player_id = $1 AND code = $2",
      {playerId, code});
  if (b.rows() == 0)
    return fail(ErrorCode::CurrencyNotFound, "the player holds no balance " + code);
  // PostgreSQL sends a boolean as the text `t` or `f`. An `f` here means the mark is set;
  // otherwise it stays empty, so a missing mark is not mistaken for the 0 that `coalesce`
  // supplies.
  std::optional<std::int64_t> mark;
  if (b.text(0, 1) == "f") mark = b.integer(0, 2);
  return whyNotAdded(b.integer(0, 0), mark, delta, time, ceiling);
}

// Keeps an operator action with the values before and after, inside the change's own
// transaction; nothing when the action changed nothing (a second approval, a retried call).
void insertAuditRow(PgConnection& c, const AuditEntry* a, const std::string& before,
                    const std::string& after) {
  // Equal values mean that no row is written, so callers must pass both sides in the same text
  // form, as `std::to_string` does for both balances.
  if (a == nullptr || before == after) return;
  c.query(
      "INSERT INTO audit_log(time, actor_kind, actor_id, address, action, player_id, target, "
      "value_before, value_after) VALUES ($1::bigint, $2, $3, $4, $5, $6, $7, $8, $9)",
      {a->time, a->by.kind, a->by.id, a->by.address, a->action, a->playerId, a->target, before,
       after});
}

// Shared by two loops: the runs of a whole store call in `retried`, and the tries of a credit
// whose row kept moving in `applyDelta`.
constexpr int kAttempts = 3;

// Spends the oldest unused view the claim allows, skipping one a racing credit holds; its
// transaction id, or nothing.
std::optional<std::string> spendView(PgConnection& c, const std::string& playerId,
                                     const ViewClaim& claim, UnixSeconds time) {
  // The inner SELECT locks the view it picks, so two credits racing for one player take different
  // views, or one finds none. Ordering by time and then transaction id keeps the choice definite
  // when two views share a second. The features travel as one comma-separated text that SQL splits
  // again, so a feature name must not contain a comma.
  auto r = c.query(
      "UPDATE verified_views SET used = $4::bigint WHERE transaction_id = (SELECT transaction_id "
      "FROM verified_views WHERE player_id = $1 AND used = 0 AND time >= $3::bigint AND "
      "feature = ANY(string_to_array($2, ',')) ORDER BY time, transaction_id LIMIT 1 "
      "FOR UPDATE SKIP LOCKED) AND used = 0 RETURNING transaction_id",
      {playerId, joinFeatures(claim), claim.notBefore, time});
  if (r.rows() == 0) return std::nullopt;
  return r.text(0, 0);
}

// Runs one store call, and again when PostgreSQL undid it (a serialization failure or a
// deadlock) or the connection broke where nothing could have committed. A break that may have
// come after the commit is run again only when `repeatable`: a keyed write, whose key makes a
// second run change nothing and answer as the first, or a write that sets what it sets.
template <typename F>
auto retried(StoreHealth& health, const char* operation, bool repeatable, F&& body)
    -> decltype(body()) {
  // Each attempt runs the whole body again, including taking a connection, so a body must not
  // carry state from one run to the next. Only exceptions lead to another run; an error the body
  // returns is an answer and goes straight back. What is thrown on the last attempt leaves the
  // loop for `guarded`.
  return guarded(health, operation, [&]() -> decltype(body()) {
    for (int attempt = 1;; ++attempt) {
      try {
        return body();
      } catch (const PgConnectionLost& e) {
        // A break after a possible commit is passed on when the write is not repeatable: running
        // an unkeyed credit of 10 again could add 20.
        if (attempt == kAttempts || (e.maybeCommitted && !repeatable)) throw;
        spdlog::warn("event=storage_retry op={} attempt={} detail={}", operation, attempt,
                     logQuoted(e.what()));
      } catch (const PgRetryable& e) {
        // No look at `repeatable` is needed, because PostgreSQL has rolled the transaction back
        // and the next run starts from nothing.
        if (attempt == kAttempts) throw;
        spdlog::warn("event=storage_retry op={} attempt={} detail={}", operation, attempt,
                     logQuoted(e.what()));
        // Waits 1 ms after the first failure and 2 ms after the second, so that calls that
        // collided do not meet again at once. The body's connection handle was destroyed as the
        // exception left it, so it is not held during the wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(attempt));
      }
    }
  });
}

}  // namespace

PostgresStorage::PostgresStorage(const std::string& url, std::size_t connections, bool fit) {
  {
    // A connection of its own, closed at the end of this block before the pool opens any.
    // Migrating here also means that pooled connections only meet the finished schema.
    PgConnection c(url);
    if (fit) {
      auto r = c.query(
          "SELECT current_setting('max_connections')::int - "
          "current_setting('superuser_reserved_connections')::int",
          {});
      // The maximum is taken while the number is still signed; a negative difference turned into
      // `size_t` would become huge. With 100 connections and 3 reserved, room is 97.
      const auto room = static_cast<std::size_t>(std::max<std::int64_t>(4, r.integer(0, 0)));
      // Uses at most three quarters of what the server offers, leaving some for other clients. A
      // room of 97 gives 72 by integer division, and the lowest room of 4 gives 3. A smaller
      // configured size is kept.
      connections = std::min(connections, room * 3 / 4);
      spdlog::info("event=db_pool size={} postgres_connections={}", connections, room);
    }
    migratePostgres(c);
  }
  // One made now, so a wrong URL fails the start; the rest as calls come in at once.
  pool_ = std::make_unique<ConnectionPool<PgConnection>>(
      connections, [url, this] { return std::make_unique<PgConnection>(url, &storeHealth()); }, 1);
}

// Goes through the pool and to the database and back, so success shows both a usable connection
// and a server that answers.
Result<Done> PostgresStorage::ping() {
  return retried(storeHealth(), "ping", false, [&]() -> Result<Done> {
    auto c = pool_->take();
    c->query("SELECT 1", {});
    return Done{};
  });
}

// Finds the account of a title and device, or creates it from the candidate when `create` is set;
// the flag in the answer says which. Repeatable, because a run after an unseen commit finds the
// account in its first lookup, though it then reports it as found rather than created.
Result<DeviceAccount> PostgresStorage::deviceAccount(const AccountRecord& candidate,
                                                     const Balances& opening, bool create) {
  return retried(storeHealth(), "device_account", true, [&]() -> Result<DeviceAccount> {
    auto c = pool_->take();
    const char* find =
        "SELECT " HILO_ACCOUNT_COLUMNS " FROM accounts WHERE title = $1 AND device_id = $2";
    if (auto found = firstAccount(c->query(find, {candidate.title, candidate.deviceId})))
      return DeviceAccount{*found, false};
    if (!create) return fail(ErrorCode::AccountNotFound, "no account with that device id");
    {
      // Has a block of its own so that the transaction has ended before the second lookup. On a
      // conflict the insert waits for the racing one to commit, and the lookup after it is a new
      // statement that can see that account.
      PgTransaction t(*c);
      if (insertAccountRow(*c, candidate).rows() == 1) {
        insertAccountRows(*c, candidate, opening);
        t.commit();
        return DeviceAccount{candidate, true};
      }
    }
    // A racing login created it first.
    if (auto found = firstAccount(c->query(find, {candidate.title, candidate.deviceId})))
      return DeviceAccount{*found, false};
    // Reached when the insert met a conflict yet no account with this title and device can be
    // read, for example when another unique column clashed.
    return fail(ErrorCode::ServiceUnavailable, "device account vanished");
  });
}

Result<AccountRecord> PostgresStorage::insertAccount(const AccountRecord& account,
                                                     const Balances& opening) {
  // Not repeatable: after a commit whose answer was lost, a second run would collide with its own
  // row and report the address as taken.
  return retried(storeHealth(), "insert_account", false, [&]() -> Result<AccountRecord> {
    auto c = pool_->take();
    PgTransaction t(*c);
    if (insertAccountRow(*c, account).rows() != 1)
      return fail(ErrorCode::EmailAddressNotAvailable, "that e-mail address has an account");
    insertAccountRows(*c, account, opening);
    t.commit();
    return account;
  });
}

Result<std::optional<AccountRecord>> PostgresStorage::findAccount(const std::string& playerId) {
  return retried(
      storeHealth(), "find_account", false, [&]() -> Result<std::optional<AccountRecord>> {
        auto c = pool_->take();
        return firstAccount(c->query(
            "SELECT " HILO_ACCOUNT_COLUMNS " FROM accounts WHERE player_id = $1", {playerId}));
      });
}

Result<std::optional<AccountRecord>> PostgresStorage::findAccountByEmail(const std::string& title,
                                                                         const std::string& email) {
  return retried(storeHealth(), "find_account_by_email", false,
                 [&]() -> Result<std::optional<AccountRecord>> {
                   auto c = pool_->take();
                   return firstAccount(c->query("SELECT " HILO_ACCOUNT_COLUMNS
                                                " FROM accounts WHERE title = $1 AND email = $2",
                                                {title, email}));
                 });
}

// Reads the whole table into memory in order of `seq`; `accountsPage` walks the same order in
// pieces.
Result<std::vector<AccountRecord>> PostgresStorage::listAccounts() {
  return retried(
      storeHealth(), "list_accounts", false, [&]() -> Result<std::vector<AccountRecord>> {
        auto c = pool_->take();
        auto r = c->query("SELECT " HILO_ACCOUNT_COLUMNS " FROM accounts ORDER BY seq", {});
        std::vector<AccountRecord> out;
        for (int i = 0; i < r.rows(); ++i) out.push_back(readAccount(r, i));
        return out;
      });
}

// Pages by `seq`, with the last player of the page before as the cursor, so accounts added
// meanwhile do not shift the pages. If that player has `seq` 2 and the limit is 2, the next two
// rows above 2 follow. An empty cursor starts above 0, and an unknown player is an error rather
// than a restart from the top.
Result<std::vector<AccountRecord>> PostgresStorage::accountsPage(const std::string& afterPlayer,
                                                                 std::int64_t limit) {
  return retried(
      storeHealth(), "accounts_page", false, [&]() -> Result<std::vector<AccountRecord>> {
        auto c = pool_->take();
        std::int64_t after = 0;
        if (!afterPlayer.empty()) {
          auto found = c->query("SELECT seq FROM accounts WHERE player_id = $1", {afterPlayer});
          if (found.rows() == 0) return fail(ErrorCode::InvalidRequest, "after names no player");
          after = found.integer(0, 0);
        }
        auto r = c->query("SELECT " HILO_ACCOUNT_COLUMNS
                          " FROM accounts WHERE seq > $1::bigint ORDER BY seq LIMIT $2::bigint",
                          {after, limit});
        std::vector<AccountRecord> out;
        for (int i = 0; i < r.rows(); ++i) out.push_back(readAccount(r, i));
        return out;
      });
}

Result<Done> PostgresStorage::insertSession(const SessionRecord& s) {
  return retried(storeHealth(), "insert_session", false, [&]() -> Result<Done> {
    auto c = pool_->take();
    // The ban test and the insert are one statement, and a banned player gives no row to insert. A
    // ban committing at the same moment can still be missed, which is why `findSession` tests
    // again.
    auto r = c->query(
        "INSERT INTO sessions(token_hash, player_id, title, created, expires) "
        "SELECT $1, $2, $3, $4::bigint, $5::bigint WHERE NOT EXISTS "
        "(SELECT 1 FROM bans WHERE player_id = $2) RETURNING 1",
        {s.tokenHash, s.playerId, s.title, s.created, s.expires});
    if (r.rows() == 0)
      return fail(ErrorCode::PlayerBanned, "the player was stopped by the operator");
    return Done{};
  });
}

// Does not test the expiry: a session past its time still comes back with its `expires` value
// until it is deleted, so the caller has to compare. The account's creation time is joined in, 0
// when the account is absent.
Result<std::optional<SessionRecord>> PostgresStorage::findSession(const std::string& tokenHash) {
  return retried(
      storeHealth(), "find_session", false, [&]() -> Result<std::optional<SessionRecord>> {
        auto c = pool_->take();
        // The ban is checked too: a login racing the ban may have slipped its session in.
        auto r = c->query(
            "SELECT s.token_hash, s.player_id, s.title, s.created, s.expires, "
            "coalesce(a.created, 0) FROM sessions s LEFT JOIN accounts a ON a.player_id = "
            "s.player_id "
            "WHERE s.token_hash = $1 AND NOT EXISTS (SELECT 1 FROM bans b WHERE b.player_id = "
            "s.player_id)",
            {tokenHash});
        if (r.rows() == 0) return std::optional<SessionRecord>{};
        return std::optional<SessionRecord>{SessionRecord{r.text(0, 0), r.text(0, 1), r.text(0, 2),
                                                          r.integer(0, 3), r.integer(0, 4),
                                                          r.integer(0, 5)}};
      });
}

// An unknown player and one without balances both give an empty map, not an error.
Result<Balances> PostgresStorage::balances(const std::string& playerId) {
  return retried(storeHealth(), "balances", false, [&]() -> Result<Balances> {
    auto c = pool_->take();
    auto r = c->query("SELECT code, balance FROM balances WHERE player_id = $1", {playerId});
    Balances out;
    for (int i = 0; i < r.rows(); ++i)
      out[r.text(i, 0)] = static_cast<std::int32_t>(r.integer(i, 1));
    return out;
  });
}

// Adds `delta`, which may be negative, and answers with the new balance. The order is key lookup,
// view, balance with its ledger row, view reference, kept answer, commit; a return before the
// commit drops everything done so far. A keyed call may run again after an uncertain commit, and
// then ends at the key lookup.
Result<std::int32_t> PostgresStorage::applyDelta(const std::string& playerId,
                                                 const std::string& code, std::int64_t delta,
                                                 const std::string& why, UnixSeconds time,
                                                 const KeyedWrite* keyed,
                                                 const CreditCeiling* ceiling,
                                                 const ViewClaim* view) {
  // A ceiling without a positive rate uses no bucket, which also keeps the divisions by the rate
  // below from dividing by zero. The zero-balance rule is separate and can apply with or without a
  // bucket.
  const bool bucket = ceiling != nullptr && ceiling->perSecond > 0;
  const bool fromZero = ceiling != nullptr && ceiling->onlyFromZero;
  return retried(storeHealth(), "apply_delta", keyed != nullptr, [&]() -> Result<std::int32_t> {
    auto c = pool_->take();
    // A spent view and its credit commit together or not at all.
    KeyedTransaction t(*c, keyed, view != nullptr);
    // Comes before the view and the balance, so that a repeated call is told its key was used
    // rather than refused for a view or an allowance that its own first run took.
    if (keyKept(*c, playerId, keyed)) return keyReused();
    std::optional<std::string> spent;
    if (view != nullptr) {
      // Spent once, outside the loop below, so further tries at the balance do not use up further
      // views. A refusal later on leaves the transaction uncommitted and the view unused.
      spent = spendView(*c, playerId, *view, time);
      if (!spent) return noViewToSpend();
    }
    for (int attempt = 1;; ++attempt) {
      std::optional<PgResult> r;
      if (bucket) {
        const double rate = ceiling->perSecond / 1000.0;
        // Places the mark of an untouched bucket so that it holds `start` at `origin`. With a
        // start of 50 and 2 per second, the rate is 0.002 per millisecond and the mark lies 25000
        // ms before the origin; 10 seconds after the origin the level is 70, if the capacity
        // allows it.
        const double untouched =
            static_cast<double>(ceiling->origin) * 1000.0 - ceiling->start / rate;
        r.emplace(c->query(kAddUnderCeiling,
                           {playerId, code, delta, why, time, exactDouble(rate),
                            exactDouble(untouched), exactDouble(static_cast<double>(time) * 1000.0),
                            exactDouble(ceiling->capacity), fromZero ? "true" : "false"}));
      } else {
        r.emplace(c->query(fromZero ? kAddFromZero : kAdd, {playerId, code, delta, why, time}));
      }
      if (r->rows() == 1) {
        const auto balance = static_cast<std::int32_t>(r->integer(0, 0));
        // The shared SQL writes an empty `ref`, so the view's reference is filled in afterwards,
        // on the ledger row whose id the insert returned. The transaction keeps readers from
        // seeing the row without it.
        if (spent)
          c->query("UPDATE ledger SET ref = $1 WHERE id = $2::bigint",
                   {viewRef(*spent), r->integer(0, 1)});
        // Of two racing calls with one key, both may get past the first lookup; the second is
        // turned away here, and its credit, ledger row and spent view go with the uncommitted
        // transaction.
        if (!keepKeyed(*c, playerId, keyed, {balance, 0, ""}, time)) return keyReused();
        t.commit();
        return balance;
      }
      // A reason ends the call. No reason means that the row read now would accept the change, so
      // the update is worth another try.
      if (auto refused = whyNoAdd(*c, playerId, code, delta, time, ceiling)) return *refused;
      // The row moved between the update and the read; rare, so a few tries are plenty.
      if (attempt == kAttempts)
        return fail(ErrorCode::ServiceUnavailable, "the balance kept changing; try again");
    }
  });
}

// Sets an absolute value and records the difference: from 30 to 100 writes a ledger delta of 70.
// The bucket mark is left alone, so an operator's change uses up none of the player's earning
// allowance. Not repeatable, since a second run would add a further ledger row with delta 0.
Result<std::int32_t> PostgresStorage::setBalance(const std::string& playerId,
                                                 const std::string& code, std::int32_t value,
                                                 const std::string& why, UnixSeconds time,
                                                 const AuditEntry* audit) {
  return retried(storeHealth(), "set_balance", false, [&]() -> Result<std::int32_t> {
    auto c = pool_->take();
    PgTransaction t(*c);
    if (c->query("SELECT 1 FROM accounts WHERE player_id = $1", {playerId}).rows() == 0)
      return fail(ErrorCode::AccountNotFound, "no such player");
    // Insert-or-lock first, so the difference is taken against a locked row.
    c->query(
        "INSERT INTO balances(player_id, code, balance) VALUES ($1, $2, 0) "
        "ON CONFLICT (player_id, code) DO NOTHING",
        {playerId, code});
    auto before =
        c->query("SELECT balance FROM balances WHERE player_id = $1 AND code = $2 FOR UPDATE",
                 {playerId, code});
    // Held in 64 bits because the difference of two 32-bit balances can need 33: from 2147483647
    // to -2147483648 is -4294967295.
    const std::int64_t old = before.integer(0, 0);
    c->query("UPDATE balances SET balance = $3::integer WHERE player_id = $1 AND code = $2",
             {playerId, code, value});
    c->query(
        "INSERT INTO ledger(player_id, code, delta, balance, reason, ref, time) "
        "VALUES ($1, $2, $3::bigint, $4::integer, $5, '', $6::bigint)",
        {playerId, code, std::int64_t{value} - old, value, why, time});
    insertAuditRow(*c, audit, std::to_string(old), std::to_string(value));
    t.commit();
    return value;
  });
}

// Gives an existing player a balance they do not hold yet. One they hold keeps its value and gets
// no ledger row, so the call can be repeated without resetting anything.
Result<Done> PostgresStorage::openBalance(const std::string& playerId, const std::string& code,
                                          std::int32_t opening, UnixSeconds time) {
  return retried(storeHealth(), "open_balance", false, [&]() -> Result<Done> {
    auto c = pool_->take();
    PgTransaction t(*c);
    if (c->query("SELECT 1 FROM accounts WHERE player_id = $1", {playerId}).rows() == 0)
      return fail(ErrorCode::AccountNotFound, "no such player");
    auto inserted = c->query(
        "INSERT INTO balances(player_id, code, balance) VALUES ($1, $2, $3::integer) "
        "ON CONFLICT (player_id, code) DO NOTHING RETURNING 1",
        {playerId, code, opening});
    // Must return before the ledger insert, which would otherwise record an opening that did not
    // happen. The transaction has changed nothing, so leaving it uncommitted loses nothing.
    if (inserted.rows() == 0) return Done{};
    c->query(
        "INSERT INTO ledger(player_id, code, delta, balance, reason, ref, time) "
        "VALUES ($1, $2, $3::bigint, $3::integer, $4, '', $5::bigint)",
        {playerId, code, opening, reason::kOpening, time});
    t.commit();
    return Done{};
  });
}

// Takes the price, stores the purchase and writes the ledger row in one statement. With a balance
// of 50, a price of 30 leaves 20 and a ledger delta of -30; a price of 80 changes nothing.
Result<std::int32_t> PostgresStorage::purchase(const PurchaseRecord& p, const KeyedWrite* keyed) {
  return retried(storeHealth(), "purchase", keyed != nullptr, [&]() -> Result<std::int32_t> {
    auto c = pool_->take();
    KeyedTransaction t(*c, keyed);
    // Without this, a repeat of a purchase that emptied the balance would be refused for lack of
    // funds, although its first run succeeded.
    if (keyKept(*c, p.playerId, keyed)) return keyReused();
    // The other two inserts select from `u`, so when the UPDATE matches no row they write none.
    // The balance test runs under the row's lock, so racing purchases cannot together spend more
    // than there is. The final SELECT does not read `p`, but PostgreSQL runs a data-modifying WITH
    // part to its end all the same.
    auto r = c->query(
        "WITH u AS (UPDATE balances SET balance = balance - $4::integer "
        "WHERE player_id = $2 AND code = $5 AND balance >= $4::integer RETURNING balance), "
        "p AS (INSERT INTO purchases(purchase_id, player_id, item_id, price, currency, time) "
        "SELECT $1, $2, $3, $4::integer, $5, $6::bigint FROM u), "
        "l AS (INSERT INTO ledger(player_id, code, delta, balance, reason, ref, time) "
        "SELECT $2, $5, -$4::bigint, balance, $7, $1, $6::bigint FROM u RETURNING balance) "
        "SELECT balance FROM l",
        {p.purchaseId, p.playerId, p.itemId, p.price, p.currency, p.time, reason::kPurchase});
    if (r.rows() == 1) {
      const auto balance = static_cast<std::int32_t>(r.integer(0, 0));
      if (!keepKeyed(*c, p.playerId, keyed, {balance, 0, ""}, p.time)) return keyReused();
      t.commit();
      return balance;
    }
    // The statement does not say why it matched nothing, so the balance row is looked for
    // afterwards: present means too little money, absent means an unknown currency for this
    // player.
    if (balanceExists(*c, p.playerId, p.currency))
      return fail(ErrorCode::InsufficientFunds, "the balance is below the price");
    return fail(ErrorCode::CurrencyNotFound, "the player holds no balance " + p.currency);
  });
}

// Oldest first, with the id of the last entry seen as the cursor; `after` 0 starts at the
// beginning as ids count up from 1.
Result<std::vector<LedgerEntry>> PostgresStorage::ledger(const std::string& playerId,
                                                         const Page& page) {
  return retried(storeHealth(), "ledger", false, [&]() -> Result<std::vector<LedgerEntry>> {
    auto c = pool_->take();
    auto r = c->query(
        "SELECT id, player_id, code, delta, balance, reason, ref, time FROM ledger "
        "WHERE player_id = $1 AND id > $2::bigint ORDER BY id LIMIT $3::bigint",
        {playerId, page.after, page.limit});
    std::vector<LedgerEntry> out;
    for (int i = 0; i < r.rows(); ++i)
      out.push_back(LedgerEntry{r.integer(i, 0), r.text(i, 1), r.text(i, 2), r.integer(i, 3),
                                static_cast<std::int32_t>(r.integer(i, 4)), r.text(i, 5),
                                r.text(i, 6), r.integer(i, 7)});
    return out;
  });
}

// Ties a payout form to one of the player's purchases and stores it. Not repeatable without a key,
// because a second run would claim the next purchase for the same form.
Result<PayoutRecord> PostgresStorage::insertPayout(const PayoutRecord& payout,
                                                   const KeyedWrite* keyed,
                                                   const PayoutCheck* check) {
  return retried(storeHealth(), "insert_payout", keyed != nullptr, [&]() -> Result<PayoutRecord> {
    auto c = pool_->take();
    PgTransaction t(*c);
    // One payout intake per player at a time, so two forms never claim one purchase.
    c->query("SELECT 1 FROM accounts WHERE player_id = $1 FOR UPDATE", {payout.playerId});
    if (keyKept(*c, payout.playerId, keyed)) return keyReused();
    // A purchase counts as taken once any payout names it, whatever its status, so one whose
    // payout was rejected and refunded is not offered again. The order is oldest first.
    auto open = c->query(
        "SELECT purchase_id, player_id, item_id, price, currency, time FROM purchases p "
        "WHERE player_id = $1 AND NOT EXISTS "
        "(SELECT 1 FROM payouts o WHERE o.purchase_id = p.purchase_id) ORDER BY seq",
        {payout.playerId});
    std::optional<PurchaseRecord> fits;
    std::optional<Error> firstRefusal;
    // Stops at the first purchase that `check` accepts; without a check, the oldest one fits. If
    // the first two are refused and the third passes, the third is used and the refusals are
    // forgotten.
    for (int i = 0; !fits && i < open.rows(); ++i) {
      const PurchaseRecord bought{open.text(i, 0), open.text(i, 1),
                                  open.text(i, 2), static_cast<std::int32_t>(open.integer(i, 3)),
                                  open.text(i, 4), open.integer(i, 5)};
      auto refused = check != nullptr ? (*check)(bought) : std::nullopt;
      if (!refused)
        fits = bought;
      else if (!firstRefusal)
        firstRefusal = refused;
    }
    if (!fits) {
      // When every purchase was refused, the reason given is the oldest one's. The other error is
      // for a player who has nothing left to pay out.
      if (firstRefusal) return *firstRefusal;
      return fail(ErrorCode::NoPurchaseToPayOut, "no purchase of that player is left to pay out");
    }
    // The purchase's id, item, price and currency replace whatever the caller put there, so the
    // answer describes the purchase actually claimed. Only its id goes into the table; the rest is
    // joined in again on reading.
    PayoutRecord stored = payout;
    stored.purchaseId = fits->purchaseId;
    stored.itemId = fits->itemId;
    stored.price = fits->price;
    stored.currency = fits->currency;
    auto r = c->query(
        "INSERT INTO payouts(player_id, purchase_id, provider, fields, status, time) "
        "VALUES ($1, $2, $3, $4, $5, $6::bigint) RETURNING id",
        {stored.playerId, stored.purchaseId, stored.provider, stored.fields, stored.status,
         stored.time});
    // The id comes from the database and has to be known before the answer is kept, because a
    // keyed answer includes it.
    stored.id = r.integer(0, 0);
    if (!keepKeyed(*c, stored.playerId, keyed, {0, stored.id, stored.purchaseId}, stored.time))
      return keyReused();
    t.commit();
    return stored;
  });
}

// Each filter switches itself off inside the SQL: a NULL status matches every status and an empty
// player id every player. The cursor is the last id seen, lowest ids first.
Result<std::vector<PayoutRecord>> PostgresStorage::payouts(const PayoutFilter& filter) {
  return retried(storeHealth(), "payouts", false, [&]() -> Result<std::vector<PayoutRecord>> {
    auto c = pool_->take();
    auto r = c->query(HILO_PAYOUT_SELECT
                      "WHERE ($1::text IS NULL OR o.status = $1) AND ($2 = '' OR o.player_id = $2) "
                      "AND o.id > $3::bigint ORDER BY o.id LIMIT $4::bigint",
                      {filter.status ? PgParam(*filter.status) : PgParam::null(), filter.playerId,
                       filter.page.after, filter.page.limit});
    std::vector<PayoutRecord> out;
    for (int i = 0; i < r.rows(); ++i) out.push_back(readPayout(r, i));
    return out;
  });
}

Result<std::optional<PayoutRecord>> PostgresStorage::findPayout(std::int64_t id) {
  return retried(storeHealth(), "find_payout", false, [&]() -> Result<std::optional<PayoutRecord>> {
    auto c = pool_->take();
    auto r = c->query(HILO_PAYOUT_SELECT "WHERE o.id = $1::bigint", {id});
    if (r.rows() == 0) return std::optional<PayoutRecord>{};
    return std::optional<PayoutRecord>{readPayout(r, 0)};
  });
}

// Not repeatable: no unique value ties a second run to the first, so it would store the signal
// twice.
Result<FraudSignal> PostgresStorage::insertSignal(const FraudSignal& signal) {
  return retried(storeHealth(), "insert_signal", false, [&]() -> Result<FraudSignal> {
    auto c = pool_->take();
    auto r = c->query(
        "INSERT INTO fraud_signals(player_id, call, reason, time) "
        "VALUES ($1, $2, $3, $4::bigint) RETURNING id",
        {signal.playerId, signal.call, signal.reason, signal.time});
    FraudSignal kept = signal;
    kept.id = r.integer(0, 0);
    return kept;
  });
}

Result<std::vector<FraudSignal>> PostgresStorage::signals(const std::string& playerId,
                                                          const Page& page) {
  return retried(storeHealth(), "signals", false, [&]() -> Result<std::vector<FraudSignal>> {
    auto c = pool_->take();
    auto r = c->query(
        "SELECT id, player_id, call, reason, time FROM fraud_signals "
        "WHERE ($1 = '' OR player_id = $1) AND id > $2::bigint ORDER BY id LIMIT $3::bigint",
        {playerId, page.after, page.limit});
    std::vector<FraudSignal> out;
    for (int i = 0; i < r.rows(); ++i)
      out.push_back(
          FraudSignal{r.integer(i, 0), r.text(i, 1), r.text(i, 2), r.text(i, 3), r.integer(i, 4)});
    return out;
  });
}

// Moves a payout to a new status and, on a rejection, refunds the price in the same transaction,
// so a payout is not marked rejected without its refund. If the refund does not fit, the status
// stays as it was.
Result<PayoutMoved> PostgresStorage::markPayout(std::int64_t id, const PayoutMove& move) {
  return retried(storeHealth(), "mark_payout", false, [&]() -> Result<PayoutMoved> {
    auto c = pool_->take();
    PgTransaction t(*c);
    // The payout row locked: a racing move waits here and then sees this one's status.
    auto found = c->query(HILO_PAYOUT_SELECT "WHERE o.id = $1::bigint FOR UPDATE OF o", {id});
    if (found.rows() == 0) return fail(ErrorCode::NotFound, "no payout with that id");
    const PayoutRecord payout = readPayout(found, 0);
    // Judged on the status read under the lock. The refund below has no status test of its own, so
    // this is the step that must stop a payout from being refunded twice.
    if (auto refused = payoutMoveRefused(payout.status, move.to)) return *refused;
    PayoutMoved moved{move.to, "", 0, 0};
    if (move.to == payout_status::kRejected) {
      // Only the upper bound is tested, as a refund adds to the balance. The ledger row carries
      // the purchase id as its reference, which links the refund to the purchase's own entry.
      auto r = c->query(
          "WITH u AS (UPDATE balances SET balance = balance + $3::integer "
          "WHERE player_id = $1 AND code = $2 "
          "AND balance::bigint + $3::bigint <= 2147483647 RETURNING balance) "
          "INSERT INTO ledger(player_id, code, delta, balance, reason, ref, time) "
          "SELECT $1, $2, $3::bigint, balance, $4, $5, $6::bigint FROM u RETURNING balance",
          {payout.playerId, payout.currency, payout.price, reason::kPayoutRefund, payout.purchaseId,
           move.time});
      if (r.rows() != 1)
        return fail(ErrorCode::BalanceOutOfRange, "the refund would leave the 32-bit range");
      moved = {move.to, payout.currency, payout.price, static_cast<std::int32_t>(r.integer(0, 0))};
    }
    // The time and name of the decision are written only when the status really changes, so
    // repeating a decision does not replace who made it first.
    if (move.audit != nullptr && payout.status != move.to) {
      c->query(
          "UPDATE payouts SET status = $2, decided_at = $3::bigint, decided_by = $4 "
          "WHERE id = $1::bigint",
          {id, move.to, move.audit->time, operatorName(move.audit->by)});
      // Copied because the owner of the payout is known only once its row has been read, while the
      // caller's entry is const.
      AuditEntry entry = *move.audit;
      entry.playerId = payout.playerId;
      insertAuditRow(*c, &entry, payout.status, move.to);
    } else {
      c->query("UPDATE payouts SET status = $2 WHERE id = $1::bigint", {id, move.to});
    }
    t.commit();
    // Compares with the status read before the update; false means that the payout already stood
    // where the caller wanted it.
    moved.changed = payout.status != move.to;
    return moved;
  });
}

Result<std::optional<KeptAnswer>> PostgresStorage::keptAnswer(const std::string& playerId,
                                                              const std::string& key) {
  return retried(storeHealth(), "kept_answer", false, [&]() -> Result<std::optional<KeptAnswer>> {
    auto c = pool_->take();
    auto r = c->query("SELECT operation, answer FROM idempotency WHERE player_id = $1 AND key = $2",
                      {playerId, key});
    if (r.rows() == 0) return std::optional<KeptAnswer>{};
    return std::optional<KeptAnswer>{KeptAnswer{r.text(0, 0), r.text(0, 1)}};
  });
}

// Keeps the first answer: when the key exists, nothing is written and the call still succeeds.
// Ignoring the result is therefore intended here, unlike in the keyed writes.
Result<Done> PostgresStorage::keepAnswer(const std::string& playerId, const std::string& key,
                                         const KeptAnswer& answer, UnixSeconds time) {
  return retried(storeHealth(), "keep_answer", true, [&]() -> Result<Done> {
    auto c = pool_->take();
    keepKey(*c, playerId, key, answer, time);
    return Done{};
  });
}

// True when the view is new. The conflict is on the transaction id alone, so an id stored for one
// player also answers false for another.
Result<bool> PostgresStorage::insertVerifiedView(const VerifiedView& v) {
  return retried(storeHealth(), "insert_verified_view", true, [&]() -> Result<bool> {
    auto c = pool_->take();
    auto r = c->query(
        "INSERT INTO verified_views(transaction_id, player_id, feature, time) "
        "VALUES ($1, $2, $3, $4::bigint) ON CONFLICT (transaction_id) DO NOTHING RETURNING 1",
        {v.transactionId, v.playerId, v.feature, v.time});
    return r.rows() == 1;
  });
}

// Newest first, with the transaction id deciding between views of the same second, so that the cut
// made by the limit is definite. Used and unused views are both listed.
Result<std::vector<VerifiedView>> PostgresStorage::verifiedViews(const std::string& playerId,
                                                                 std::int64_t limit) {
  return retried(
      storeHealth(), "verified_views", false, [&]() -> Result<std::vector<VerifiedView>> {
        auto c = pool_->take();
        auto r = c->query(
            "SELECT transaction_id, player_id, feature, time, used FROM verified_views "
            "WHERE player_id = $1 ORDER BY time DESC, transaction_id DESC LIMIT $2::bigint",
            {playerId, limit});
        std::vector<VerifiedView> out;
        for (int i = 0; i < r.rows(); ++i)
          out.push_back(VerifiedView{r.text(i, 0), r.text(i, 1), r.text(i, 2), r.integer(i, 3),
                                     r.integer(i, 4)});
        return out;
      });
}

// Works like `insertVerifiedView`: the transaction id lets an install count once, and the answer
// says whether this call added it.
Result<bool> PostgresStorage::insertPartnerInstall(const PartnerInstall& i) {
  return retried(storeHealth(), "insert_partner_install", true, [&]() -> Result<bool> {
    auto c = pool_->take();
    auto r = c->query(
        "INSERT INTO partner_installs(transaction_id, player_id, partner, package, time) "
        "VALUES ($1, $2, $3, $4, $5::bigint) ON CONFLICT (transaction_id) DO NOTHING RETURNING 1",
        {i.transactionId, i.playerId, i.partner, i.package, i.time});
    return r.rows() == 1;
  });
}

Result<std::vector<PartnerInstall>> PostgresStorage::partnerInstalls(const std::string& playerId,
                                                                     std::int64_t limit) {
  return retried(
      storeHealth(), "partner_installs", false, [&]() -> Result<std::vector<PartnerInstall>> {
        auto c = pool_->take();
        auto r = c->query(
            "SELECT transaction_id, player_id, partner, package, time FROM partner_installs "
            "WHERE player_id = $1 ORDER BY time DESC, transaction_id DESC LIMIT $2::bigint",
            {playerId, limit});
        std::vector<PartnerInstall> out;
        for (int i = 0; i < r.rows(); ++i)
          out.push_back(PartnerInstall{r.text(i, 0), r.text(i, 1), r.text(i, 2), r.text(i, 3),
                                       r.integer(i, 4)});
        return out;
      });
}

// Counts every stored view, spent ones included, since `used` is not tested. Both counts come from
// one statement and so from one snapshot.
Result<ConfirmedCounts> PostgresStorage::confirmedCounts(const std::string& playerId) {
  return retried(storeHealth(), "confirmed_counts", false, [&]() -> Result<ConfirmedCounts> {
    auto c = pool_->take();
    auto r = c->query(
        "SELECT (SELECT COUNT(*) FROM verified_views WHERE player_id = $1), "
        "(SELECT COUNT(*) FROM partner_installs WHERE player_id = $1)",
        {playerId});
    return ConfirmedCounts{r.integer(0, 0), r.integer(0, 1)};
  });
}

Result<std::map<std::string, std::string>> PostgresStorage::titleSettings(
    const std::string& title) {
  return retried(
      storeHealth(), "title_settings", false, [&]() -> Result<std::map<std::string, std::string>> {
        auto c = pool_->take();
        auto r = c->query("SELECT key, value FROM title_settings WHERE title = $1", {title});
        std::map<std::string, std::string> out;
        for (int i = 0; i < r.rows(); ++i) out[r.text(i, 0)] = r.text(i, 1);
        return out;
      });
}

// An empty value deletes the setting, so an empty setting and an absent one are the same thing to
// readers. Running it twice ends in the same state, and a second audited run finds equal values
// and adds no audit row.
Result<Done> PostgresStorage::setTitleSetting(const std::string& title, const std::string& key,
                                              const std::string& value, const AuditEntry* audit) {
  return retried(storeHealth(), "set_title_setting", true, [&]() -> Result<Done> {
    auto c = pool_->take();
    // With an audit entry the value before is read under a lock of the key, in the change's
    // own transaction; the probe's write stays one statement.
    std::optional<PgTransaction> t;
    if (audit != nullptr) {
      t.emplace(*c);
      // Locks the name rather than a row, because a setting that does not exist yet has no row to
      // lock. The lock ends with the transaction. Two names with the same hash only wait for each
      // other.
      c->query("SELECT pg_advisory_xact_lock(hashtext($1 || '/' || $2))", {title, key});
      auto r =
          c->query("SELECT value FROM title_settings WHERE title = $1 AND key = $2", {title, key});
      // An absent setting counts as empty, matching what an empty new value means; deleting one
      // that is not there therefore leaves no audit row.
      insertAuditRow(*c, audit, r.rows() == 1 ? r.text(0, 0) : "", value);
    }
    if (value.empty())
      c->query("DELETE FROM title_settings WHERE title = $1 AND key = $2", {title, key});
    else
      c->query(
          "INSERT INTO title_settings(title, key, value) VALUES ($1, $2, $3) "
          "ON CONFLICT (title, key) DO UPDATE SET value = excluded.value",
          {title, key, value});
    if (t) t->commit();
    return Done{};
  });
}

// Newest first, so the cursor works downwards: with ids 1 to 9 and a limit of 3, the first page is
// 9, 8, 7, and `before` 7 then gives 6, 5, 4. A `before` of 0 starts at the newest.
Result<std::vector<AuditEntry>> PostgresStorage::auditTrail(const AuditFilter& f) {
  return retried(storeHealth(), "audit_trail", false, [&]() -> Result<std::vector<AuditEntry>> {
    auto c = pool_->take();
    auto r = c->query(
        "SELECT id, time, actor_kind, actor_id, address, action, player_id, target, value_before, "
        "value_after FROM audit_log WHERE ($1 = '' OR player_id = $1) AND ($2 = '' OR action = $2) "
        "AND ($3::bigint = 0 OR id < $3::bigint) ORDER BY id DESC LIMIT $4::bigint",
        {f.playerId, f.action, f.before, f.limit});
    std::vector<AuditEntry> out;
    for (int i = 0; i < r.rows(); ++i)
      out.push_back(AuditEntry{r.integer(i, 0),
                               r.integer(i, 1),
                               {r.text(i, 2), r.text(i, 3), r.text(i, 4)},
                               r.text(i, 5),
                               r.text(i, 6),
                               r.text(i, 7),
                               r.text(i, 8),
                               r.text(i, 9)});
    return out;
  });
}

Result<Done> PostgresStorage::insertConsoleSession(const ConsoleSessionRecord& session,
                                                   const ConsoleSessionLife& life,
                                                   UnixSeconds now) {
  return retried(storeHealth(), "insert_console_session", true, [&]() -> Result<Done> {
    auto c = pool_->take();
    // Clears away ended sessions at each new login. A session ends at the earlier of its idle and
    // its total limit: created at 1000, last used at 4000, with limits of 900 and 3600, it ends at
    // 4600 rather than 4900.
    c->query(
        "DELETE FROM console_sessions "
        "WHERE least(last_used + $1::bigint, created + $2::bigint) <= $3::bigint",
        {life.idleSeconds, life.maxSeconds, now});
    // On a second run after a lost answer the row is already there, and DO NOTHING turns the
    // repeat into a success.
    c->query(
        "INSERT INTO console_sessions(id_hash, csrf, created, last_used) "
        "VALUES ($1, $2, $3::bigint, $4::bigint) ON CONFLICT (id_hash) DO NOTHING",
        {session.idHash, session.csrf, session.created, session.lastUsed});
    return Done{};
  });
}

Result<std::optional<ConsoleSessionRecord>> PostgresStorage::useConsoleSession(
    const std::string& idHash, const ConsoleSessionLife& life, UnixSeconds now) {
  using Found = std::optional<ConsoleSessionRecord>;
  return retried(storeHealth(), "use_console_session", true, [&]() -> Result<Found> {
    auto c = pool_->take();
    // Renewed only while live, in one statement, so two processes cannot revive an ended one.
    auto r = c->query(
        "UPDATE console_sessions SET last_used = greatest(last_used, $2::bigint) "
        "WHERE id_hash = $1 AND least(last_used + $3::bigint, created + $4::bigint) > $2::bigint "
        "RETURNING csrf, created, last_used",
        {idHash, now, life.idleSeconds, life.maxSeconds});
    if (r.rows() == 1)
      return Found(ConsoleSessionRecord{idHash, r.text(0, 0), r.integer(0, 1), r.integer(0, 2)});
    // No row was renewed, so the session has ended or was not there; deleting covers both.
    c->query("DELETE FROM console_sessions WHERE id_hash = $1", {idHash});
    return Found();
  });
}

Result<Done> PostgresStorage::deleteConsoleSession(const std::string& idHash) {
  return retried(storeHealth(), "delete_console_session", true, [&]() -> Result<Done> {
    auto c = pool_->take();
    c->query("DELETE FROM console_sessions WHERE id_hash = $1", {idHash});
    return Done{};
  });
}

// Bans or unbans a player. Either way the player's sessions are deleted and the epoch rises by
// one, all in one commit, so whoever sees the new epoch also sees the ban it stands for.
Result<Done> PostgresStorage::setBanned(const std::string& playerId, bool banned, UnixSeconds time,
                                        const AuditEntry* audit) {
  return retried(storeHealth(), "set_banned", true, [&]() -> Result<Done> {
    auto c = pool_->take();
    PgTransaction t(*c);
    // The account locked, so of two racing bans the second sees the first's.
    if (c->query("SELECT 1 FROM accounts WHERE player_id = $1 FOR UPDATE", {playerId}).rows() == 0)
      return fail(ErrorCode::AccountNotFound, "no such player");
    // Read only for the audit row, and before the change, as the old state cannot be told
    // afterwards. Banning someone already banned writes no audit row but does renew the ban's
    // time.
    const bool was = c->query("SELECT 1 FROM bans WHERE player_id = $1", {playerId}).rows() == 1;
    insertAuditRow(*c, audit, was ? "true" : "false", banned ? "true" : "false");
    if (banned)
      c->query(
          "INSERT INTO bans(player_id, time) VALUES ($1, $2::bigint) "
          "ON CONFLICT (player_id) DO UPDATE SET time = excluded.time",
          {playerId, time});
    else
      c->query("DELETE FROM bans WHERE player_id = $1", {playerId});
    c->query("DELETE FROM sessions WHERE player_id = $1", {playerId});
    c->query("UPDATE revocations SET epoch = epoch + 1 WHERE id = 1", {});
    t.commit();
    return Done{};
  });
}

Result<bool> PostgresStorage::isBanned(const std::string& playerId) {
  // Uses `guarded` directly, so the lookup is tried once and a failure is reported without further
  // attempts.
  return guarded(storeHealth(), "is_banned", [&]() -> Result<bool> {
    auto c = pool_->take();
    return c->query("SELECT 1 FROM bans WHERE player_id = $1", {playerId}).rows() == 1;
  });
}

// A number that changes with each ban or unban, so a process can compare it with the last one it
// saw to learn that something was revoked. Reads as 0 when the row is absent.
Result<std::int64_t> PostgresStorage::revocationEpoch() {
  return retried(storeHealth(), "revocation_epoch", false, [&]() -> Result<std::int64_t> {
    auto c = pool_->take();
    auto r = c->query("SELECT epoch FROM revocations WHERE id = 1", {});
    return r.rows() == 1 ? r.integer(0, 0) : std::int64_t{0};
  });
}

// Removes at most `limit` sessions and returns how many went, so a large backlog can be cleared in
// small steps. An `expires` of 0 is passed over and means no expiry here. The subquery is there
// because PostgreSQL's DELETE has no LIMIT.
Result<std::int64_t> PostgresStorage::deleteExpiredSessions(UnixSeconds now, std::int64_t limit) {
  return retried(storeHealth(), "delete_expired_sessions", true, [&]() -> Result<std::int64_t> {
    auto c = pool_->take();
    auto r = c->query(
        "DELETE FROM sessions WHERE token_hash IN (SELECT token_hash FROM sessions "
        "WHERE expires > 0 AND expires <= $1::bigint LIMIT $2::bigint) RETURNING 1",
        {now, limit});
    return std::int64_t{r.rows()};
  });
}

// One statement per call, timed by the database's clock. The bucket is its theoretical arrival
// time: a call moves it one interval on, and is refused when that puts it more than the burst
// ahead of now. `excluded.tat_us` is now plus one interval.
Result<bool> PostgresStorage::takeCall(const std::string& key, std::int64_t intervalUs,
                                       double burst) {
  // Not repeatable, because a second run would take a second call from the allowance.
  return retried(storeHealth(), "take_call", false, [&]() -> Result<bool> {
    // One call always fits, so only the `burst - 1` others need room ahead. With an interval of
    // 100000 and a burst of 3 the slack is 200000: three calls at one instant put the time 0,
    // 100000 and 200000 ahead and pass, while a fourth would reach 300000 and is refused.
    const auto slack = static_cast<std::int64_t>((burst - 1) * static_cast<double>(intervalUs));
    auto c = pool_->take();
    // A refused call fails the WHERE, so the row keeps its time and refusals do not push the next
    // allowed call further away. The conflicting row is locked, so racing calls for one key are
    // counted one after another.
    auto r = c->query(
        "INSERT INTO call_limits(key, tat_us) VALUES "
        "($1, (extract(epoch FROM clock_timestamp()) * 1000000)::bigint + $2::bigint) "
        "ON CONFLICT (key) DO UPDATE SET "
        "tat_us = greatest(call_limits.tat_us + $2::bigint, excluded.tat_us) "
        "WHERE greatest(call_limits.tat_us + $2::bigint, excluded.tat_us) - excluded.tat_us "
        "<= $3::bigint RETURNING 1",
        {key, intervalUs, slack});
    return r.rows() == 1;
  });
}

// A time already past acts like no row at all, because the next call would start from now plus one
// interval in both cases. Such rows can go without giving a caller any extra allowance.
Result<std::int64_t> PostgresStorage::deleteFullBuckets(std::int64_t limit) {
  return retried(storeHealth(), "delete_full_buckets", true, [&]() -> Result<std::int64_t> {
    auto c = pool_->take();
    auto r = c->query(
        "DELETE FROM call_limits WHERE key IN (SELECT key FROM call_limits "
        "WHERE tat_us < (extract(epoch FROM clock_timestamp()) * 1000000)::bigint "
        "LIMIT $1::bigint) RETURNING 1",
        {limit});
    return std::int64_t{r.rows()};
  });
}

// Holds one row for each player and address: later logins move `last_seen` on while `first_seen`
// keeps the first.
Result<Done> PostgresStorage::noteLogin(const std::string& playerId, const std::string& address,
                                        UnixSeconds time) {
  return retried(storeHealth(), "note_login", true, [&]() -> Result<Done> {
    auto c = pool_->take();
    c->query(
        "INSERT INTO login_marks(player_id, address, first_seen, last_seen) "
        "VALUES ($1, $2, $3::bigint, $3::bigint) "
        "ON CONFLICT (player_id, address) DO UPDATE SET last_seen = excluded.last_seen",
        {playerId, address, time});
    return Done{};
  });
}

// Finds other players on the same device and others seen at the same address, at most 100 of each
// in order of id. The lists are separate, so a player may be in both. The device join does not
// compare titles, so accounts of other titles count too.
Result<SharedPlayers> PostgresStorage::playersSharing(const std::string& playerId) {
  return retried(storeHealth(), "players_sharing", false, [&]() -> Result<SharedPlayers> {
    auto c = pool_->take();
    SharedPlayers out;
    auto device = c->query(
        "SELECT b.player_id FROM accounts a JOIN accounts b ON b.device_id = a.device_id "
        "AND b.player_id <> a.player_id WHERE a.player_id = $1 AND a.device_id <> '' "
        "ORDER BY b.player_id LIMIT 100",
        {playerId});
    for (int i = 0; i < device.rows(); ++i) out.device.push_back(device.text(i, 0));
    // DISTINCT is needed because two players who share three addresses would otherwise appear
    // three times and use up the limit.
    auto address = c->query(
        "SELECT DISTINCT b.player_id FROM login_marks a JOIN login_marks b "
        "ON b.address = a.address AND b.player_id <> a.player_id WHERE a.player_id = $1 "
        "ORDER BY b.player_id LIMIT 100",
        {playerId});
    for (int i = 0; i < address.rows(); ++i) out.address.push_back(address.text(i, 0));
    return out;
  });
}

}  // namespace hilo::server
