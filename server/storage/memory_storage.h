// Storage in process memory, for tests and the game's simulation.
#pragma once

#include <mutex>
#include <set>

#include "server/storage/storage.h"

namespace hilo::server {

// Storage in process memory with the same rules as the databases; one lock
// makes every method a transaction. Used by tests and the game's simulation.
class MemoryStorage final : public Storage {
 public:
  Result<Done> ping() override;
  Result<DeviceAccount> deviceAccount(const AccountRecord& candidate, const Balances& opening,
                                      bool create) override;
  Result<AccountRecord> insertAccount(const AccountRecord& account,
                                      const Balances& opening) override;
  Result<std::optional<AccountRecord>> findAccount(const std::string& playerId) override;
  Result<std::optional<AccountRecord>> findAccountByEmail(const std::string& title,
                                                          const std::string& email) override;
  Result<std::vector<AccountRecord>> listAccounts() override;
  Result<std::vector<AccountRecord>> accountsPage(const std::string& afterPlayer,
                                                  std::int64_t limit) override;
  Result<Done> insertSession(const SessionRecord& session) override;
  Result<std::optional<SessionRecord>> findSession(const std::string& tokenHash) override;
  // Default arguments bind to the static type: a call through Storage takes the defaults declared
  // there, so the ones repeated in this class must agree with them.
  Result<Done> setBanned(const std::string& playerId, bool banned, UnixSeconds time,
                         const AuditEntry* audit = nullptr) override;
  Result<bool> isBanned(const std::string& playerId) override;
  Result<std::int64_t> revocationEpoch() override;
  Result<std::int64_t> deleteExpiredSessions(UnixSeconds now, std::int64_t limit) override;
  Result<Balances> balances(const std::string& playerId) override;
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
  // The default page starts at id 0 and has the largest 64-bit limit, so a call without a page
  // asks for the player's whole ledger.
  Result<std::vector<LedgerEntry>> ledger(const std::string& playerId,
                                          const Page& page = Page{
                                              0,
                                              std::numeric_limits<std::int64_t>::max()}) override;
  // An error from check refuses the payout and changes nothing. Since check runs inside the
  // transaction, which here means under mutex_, it must not call back into this store.
  Result<PayoutRecord> insertPayout(const PayoutRecord& payout, const KeyedWrite* keyed = nullptr,
                                    const PayoutCheck* check = nullptr) override;
  Result<std::optional<KeptAnswer>> keptAnswer(const std::string& playerId,
                                               const std::string& key) override;
  Result<Done> keepAnswer(const std::string& playerId, const std::string& key,
                          const KeptAnswer& answer, UnixSeconds time) override;
  Result<std::vector<PayoutRecord>> payouts(const PayoutFilter& filter) override;
  Result<std::optional<PayoutRecord>> findPayout(std::int64_t id) override;
  // Moves follow payoutMoveRefused: "review" to "pending" is allowed, anything out of "paid" to
  // another status is not. Repeating the current status succeeds with changed false, so a repeated
  // rejection refunds once.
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
  // Callers hold mutex_.
  void auditLocked(const AuditEntry* a, const std::string& before, const std::string& after);
  // The account, its index entries and its opening balances have to appear under one hold of the
  // lock, or a lookup could find an account half made.
  void insertLocked(const AccountRecord& account, const Balances& opening);
  // delta is 64-bit because the difference between two 32-bit balances may not fit in 32 bits:
  // from -2000000000 to 2000000000 is 4000000000.
  void ledgerLocked(const std::string& playerId, const std::string& code, std::int64_t delta,
                    std::int32_t balance, const std::string& why, const std::string& ref,
                    UnixSeconds time);
  // The check, the write and keepLocked belong under one hold of the lock; otherwise two calls
  // with the same key could both find it unused and both write.
  bool keyKeptLocked(const std::string& playerId, const KeyedWrite* keyed) const;
  void keepLocked(const std::string& playerId, const KeyedWrite* keyed,
                  const WriteOutcome& outcome);
  // The payout with its purchase's item, price and currency.
  PayoutRecord withPurchaseLocked(PayoutRecord payout) const;

  // Not recursive, so a public method that holds it must use the Locked helpers instead of calling
  // another public method. It is not mutable either, which is why the const helpers cannot take it
  // themselves.
  std::mutex mutex_;
  // The three maps below hold positions in this vector, which stay valid when it grows, as
  // pointers would not. Erasing or reordering accounts would leave them naming the wrong ones.
  std::vector<AccountRecord> accounts_;  // in creation order
  std::map<std::string, std::size_t> byPlayer_;
  // Like the unique index on (title, device_id) in PostgreSQL, except that NULLs there never
  // collide, while two empty strings under one title would be the same key here.
  std::map<std::pair<std::string, std::string>, std::size_t> byDevice_;
  std::map<std::pair<std::string, std::string>, std::size_t> byEmail_;
  std::map<std::string, SessionRecord> sessions_;
  // Holds ids alone; PostgreSQL's bans table also has the time of the ban.
  std::set<std::string> banned_;
  // Starts at 0, as does the epoch row the PostgreSQL schema inserts.
  std::int64_t revocations_ = 0;
  std::map<std::string, Balances> balances_;
  std::vector<LedgerEntry> ledger_;
  std::vector<PurchaseRecord> purchases_;
  std::vector<PayoutRecord> payouts_;
  // The player is part of the key, so two players can use the same key text without seeing each
  // other's answers.
  std::map<std::pair<std::string, std::string>, KeptAnswer> kept_;  // (player, key)
  std::map<std::string, std::map<std::string, std::string>> settings_;
  std::map<std::string, ConsoleSessionRecord> consoleSessions_;        // by idHash
  std::vector<AuditEntry> audit_;                                      // oldest first
  // Kept apart from balances_, where PostgreSQL has the mark as a column of the balance row, so a
  // change to both must happen under one hold of the lock.
  std::map<std::pair<std::string, std::string>, std::int64_t> marks_;  // (player, code)
  std::vector<FraudSignal> signals_;
  // A vector enforces no uniqueness: the one row per transaction that PostgreSQL gets from its
  // primary key takes a search here.
  std::vector<VerifiedView> views_;  // in the order kept
  std::vector<PartnerInstall> installs_;
  // Sorted by player first, so finding the players of one address means walking the whole set. A
  // repeated login from the same address adds nothing, and no first or last time is held.
  std::set<std::pair<std::string, std::string>> logins_;  // (player, address)
};

}  // namespace hilo::server
