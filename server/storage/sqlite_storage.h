// Storage in a SQLite file.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "server/storage/connection_pool.h"
#include "server/storage/sqlite_checkpointer.h"
#include "server/storage/sqlite_connection.h"
#include "server/storage/sqlite_writer.h"
#include "server/storage/storage.h"

namespace hilo::server {

// Keeps accounts, sessions, balances, payouts and their related records in one SQLite file behind
// the Storage interface. A write goes to written as a body of SQL work, which the single writer
// runs in a transaction while the caller blocks until the outcome is settled. The body's Result
// serves twice: it is the caller's answer, and its ok() decides whether the changes stay. Faults
// of the transaction itself leave the writer as exceptions instead, inside the call to guarded.
struct SqliteOptions {
  // Full and Overlapped make each answered commit durable against power loss, not only a
  // killed process; Overlapped lets the next commit run during the sync (slower so far).
  SqliteSync sync = SqliteSync::Full;
  std::size_t readers = 8;
  // Concurrent writes share one transaction and one fsync (see SqliteWriter).
  bool groupCommit = true;
};

// SQLite in WAL mode at a file path. Writes go through one connection (SQLite has one
// writer anyway), grouped into shared transactions by SqliteWriter; reads use a pool of
// connections and never block writers.
class SqliteStorage final : public Storage {
 public:
  // Creates the file and its tables when missing; throws StoreFault when it cannot.
  explicit SqliteStorage(const std::string& path, SqliteOptions options = {});

  Result<Done> ping() override;
  Result<DeviceAccount> deviceAccount(const AccountRecord& candidate, const Balances& opening,
                                      bool create) override;
  Result<AccountRecord> insertAccount(const AccountRecord& account,
                                      const Balances& opening) override;
  // Two layers to check: the Result tells whether the lookup worked, the optional inside it
  // whether anything was found.
  Result<std::optional<AccountRecord>> findAccount(const std::string& playerId) override;
  Result<std::optional<AccountRecord>> findAccountByEmail(const std::string& title,
                                                          const std::string& email) override;
  Result<std::vector<AccountRecord>> listAccounts() override;
  Result<std::vector<AccountRecord>> accountsPage(const std::string& afterPlayer,
                                                  std::int64_t limit) override;
  Result<Done> insertSession(const SessionRecord& session) override;
  Result<std::optional<SessionRecord>> findSession(const std::string& tokenHash) override;
  // Default arguments follow the static type of the call, not the override: through a Storage
  // reference the base's default applies. Keep the defaults here and in Storage equal, or the same
  // call would mean two things.
  Result<Done> setBanned(const std::string& playerId, bool banned, UnixSeconds time,
                         const AuditEntry* audit = nullptr) override;
  Result<bool> isBanned(const std::string& playerId) override;
  Result<std::int64_t> revocationEpoch() override;
  Result<std::int64_t> deleteExpiredSessions(UnixSeconds now, std::int64_t limit) override;
  Result<Balances> balances(const std::string& playerId) override;
  // The delta is 64 bits wide while setBalance and openBalance take balances of 32, so a sum can
  // leave the balance range: 2147483647 plus a delta of 1 already does.
  Result<std::int32_t> applyDelta(const std::string& playerId, const std::string& code,
                                  std::int64_t delta, const std::string& why, UnixSeconds time,
                                  const KeyedWrite* keyed = nullptr,
                                  const CreditCeiling* ceiling = nullptr,
                                  const ViewClaim* view = nullptr) override;
  Result<std::int32_t> setBalance(const std::string& playerId, const std::string& code,
                                  std::int32_t value, const std::string& why, UnixSeconds time,
                                  const AuditEntry* audit = nullptr) override;
  Result<Done> openBalance(const std::string& playerId, const std::string& code,
                           std::int32_t opening, UnixSeconds time) override;
  Result<std::int32_t> purchase(const PurchaseRecord& purchase,
                                const KeyedWrite* keyed = nullptr) override;
  Result<std::vector<LedgerEntry>> ledger(const std::string& playerId,
                                          const Page& page = Page{
                                              0,
                                              std::numeric_limits<std::int64_t>::max()}) override;
  Result<PayoutRecord> insertPayout(const PayoutRecord& payout, const KeyedWrite* keyed = nullptr,
                                    const PayoutCheck* check = nullptr) override;
  Result<std::optional<KeptAnswer>> keptAnswer(const std::string& playerId,
                                               const std::string& key) override;
  Result<Done> keepAnswer(const std::string& playerId, const std::string& key,
                          const KeptAnswer& answer, UnixSeconds time) override;
  Result<std::vector<PayoutRecord>> payouts(const PayoutFilter& filter) override;
  Result<std::optional<PayoutRecord>> findPayout(std::int64_t id) override;
  Result<PayoutMoved> markPayout(std::int64_t id, const PayoutMove& move) override;
  Result<Done> noteLogin(const std::string& playerId, const std::string& address,
                         UnixSeconds time) override;
  Result<SharedPlayers> playersSharing(const std::string& playerId) override;
  Result<FraudSignal> insertSignal(const FraudSignal& signal) override;
  Result<std::vector<FraudSignal>> signals(const std::string& playerId, const Page& page) override;
  Result<bool> insertVerifiedView(const VerifiedView& view) override;
  Result<std::vector<VerifiedView>> verifiedViews(const std::string& playerId,
                                                  std::int64_t limit) override;
  Result<bool> insertPartnerInstall(const PartnerInstall& install) override;
  Result<std::vector<PartnerInstall>> partnerInstalls(const std::string& playerId,
                                                      std::int64_t limit) override;
  Result<ConfirmedCounts> confirmedCounts(const std::string& playerId) override;
  Result<std::map<std::string, std::string>> titleSettings(const std::string& title) override;
  Result<Done> setTitleSetting(const std::string& title, const std::string& key,
                               const std::string& value,
                               const AuditEntry* audit = nullptr) override;
  Result<std::vector<AuditEntry>> auditTrail(const AuditFilter& filter) override;
  Result<Done> insertConsoleSession(const ConsoleSessionRecord& session,
                                    const ConsoleSessionLife& life, UnixSeconds now) override;
  Result<std::optional<ConsoleSessionRecord>> useConsoleSession(const std::string& idHash,
                                                                const ConsoleSessionLife& life,
                                                                UnixSeconds now) override;
  Result<Done> deleteConsoleSession(const std::string& idHash) override;

 private:
  // One write: the body runs in its own savepoint on the writer and is kept when it
  // succeeds; returns once that is durable.
  template <typename T, typename F>
  Result<T> written(const char* operation, F&& body) {
    // When run returns, the body has finished and out is set; when the body throws or the commit
    // fails, run throws, so an ok answer from an undone transaction never gets out. Capturing by
    // reference works because run blocks, though the body may execute on another caller's thread
    // or the writer's own. With writes A, B and C in one batch, a failed Result from B undoes only
    // B, but a lost transaction fails all that ran in it. A body must not call written again: it
    // would wait for the writer it is itself holding up.
    return guarded(storeHealth(), operation, [&]() -> Result<T> {
      std::optional<Result<T>> out;
      writer_->run([&](SqliteConnection& c) {
        out.emplace(body(c));
        return out->ok();
      });
      return std::move(*out);
    });
  }

  std::unique_ptr<SqliteCheckpointer> checkpointer_;  // outlives the writer it watches
  // With grouping on, the first caller to find no leader runs one batch on its own thread, then
  // hands any remaining queue to the writer thread. A batch takes at most 512 writes, so 600
  // waiting need at least two transactions. Destruction joins the writer thread before the
  // answering one, since the last batches still pass their callers to it.
  std::unique_ptr<SqliteWriter> writer_;
  // Declared last, so the pool is torn down first, while the writer still exists. In WAL mode a
  // new read sees a commit as soon as COMMIT ends, which under Overlapped can be before the
  // writing caller has its answer.
  std::unique_ptr<ConnectionPool<SqliteConnection>> readers_;
};

}  // namespace hilo::server
