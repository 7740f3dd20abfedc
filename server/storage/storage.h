// The Storage interface and the records it keeps.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "server/core/clock.h"
#include "server/core/result.h"
#include "server/storage/audit.h"
#include "server/storage/call_buckets.h"
#include "server/storage/credit_ceiling.h"
#include "server/storage/payout_moves.h"
#include "server/storage/store_health.h"
#include "server/storage/verified_views.h"

namespace hilo::server {

struct AccountRecord {
  std::string playerId;
  std::string title;
  std::string deviceId;  // empty for e-mail accounts
  std::string email;     // lower-cased; empty for device accounts
  std::string passwordHash;
  std::string displayName;
  UnixSeconds created = 0;
};

struct SessionRecord {
  std::string tokenHash;
  std::string playerId;
  std::string title;
  UnixSeconds created = 0;
  UnixSeconds expires = 0;  // 0: never
  // The account's creation, read with the session so that a credit need not read the account.
  // Not stored with the session; 0 when the account is unknown.
  UnixSeconds accountCreated = 0;
};

// Why a balance changed; stored as text in the ledger.
namespace reason {
inline constexpr const char* kOpening = "opening";
inline constexpr const char* kAdd = "add";
inline constexpr const char* kSubtract = "subtract";
inline constexpr const char* kPurchase = "purchase";
inline constexpr const char* kAdminGrant = "admin_grant";
inline constexpr const char* kPayoutRefund = "payout_refund";  // ref: the purchase id
}  // namespace reason

struct LedgerEntry {
  std::int64_t id = 0;
  std::string playerId;
  std::string code;
  std::int64_t delta = 0;
  std::int32_t balance = 0;  // after the change
  std::string reason;
  std::string ref;  // purchase id for purchases
  UnixSeconds time = 0;
};

struct PurchaseRecord {
  std::string purchaseId;
  std::string playerId;
  std::string itemId;
  std::int32_t price = 0;
  std::string currency;
  UnixSeconds time = 0;
};

struct PayoutRecord {
  std::int64_t id = 0;
  std::string playerId;
  std::string purchaseId;
  std::string provider;  // "paypal" or "paytm"
  std::string fields;    // the form as a JSON object text
  std::string status;    // payout_status: "review" or "pending" until an operator moves it
  UnixSeconds time = 0;
  // The purchase's, filled by the store when it reads the payout.
  std::string itemId;
  std::int32_t price = 0;
  std::string currency;
  // When and by whom (operatorName) its status was last decided; 0 and empty until then.
  UnixSeconds decidedAt = 0;
  std::string decidedBy;
};

using Balances = std::map<std::string, std::int32_t>;

// What a keyed write produced, for the answer kept under its key.
struct WriteOutcome {
  std::int32_t balance = 0;  // after the change or purchase
  std::int64_t payoutId = 0;
  std::string purchaseId;  // of the payout
};

// A write made at most once per (player, key): its transaction also keeps the answer text
// under the key. When the key is kept already, the write fails with IdempotencyKeyReused and
// changes nothing; keptAnswer then gives the first answer.
struct KeyedWrite {
  std::string key;
  std::string operation;
  std::function<std::string(const WriteOutcome&)> answer;
};

struct KeptAnswer {
  std::string operation;
  std::string answer;
};

// Other players that share a player's device id or one of its login addresses (at most 100 of
// each), for the payout review.
struct SharedPlayers {
  std::vector<std::string> device;
  std::vector<std::string> address;
};

// An operator console sign-in, kept in the store so that every process on it knows it.
struct ConsoleSessionRecord {
  std::string idHash;  // of the cookie's value, which is never stored
  std::string csrf;
  UnixSeconds created = 0;
  UnixSeconds lastUsed = 0;
};

// How long console sessions last: `idleSeconds` without a call, `maxSeconds` after sign-in.
struct ConsoleSessionLife {
  std::int64_t idleSeconds = 0;
  std::int64_t maxSeconds = 0;
};

struct DeviceAccount {
  AccountRecord account;
  bool created = false;
};

// Where accounts, sessions, balances, the ledger, purchases and payouts live.
// Every method is one transaction and safe to call from many threads at once.
// Any fault of the store itself fails with ServiceUnavailable and changes nothing.
class Storage {
 public:
  virtual ~Storage() = default;

  // Ok when the store answers.
  virtual Result<Done> ping() = 0;

  // The account of (title, deviceId); when absent and `create` holds, inserts
  // `candidate` with its opening balances (one "opening" ledger row each).
  // Two racing creations for one device end on one account.
  virtual Result<DeviceAccount> deviceAccount(const AccountRecord& candidate,
                                              const Balances& opening, bool create) = 0;
  // Inserts an e-mail account with its opening balances; EmailAddressNotAvailable when
  // (title, email) is taken.
  virtual Result<AccountRecord> insertAccount(const AccountRecord& account,
                                              const Balances& opening) = 0;
  virtual Result<std::optional<AccountRecord>> findAccount(const std::string& playerId) = 0;
  virtual Result<std::optional<AccountRecord>> findAccountByEmail(const std::string& title,
                                                                  const std::string& email) = 0;
  virtual Result<std::vector<AccountRecord>> listAccounts() = 0;
  // Up to `limit` accounts in the order they were made, from the one after `afterPlayer` (""
  // from the first); InvalidRequest when `afterPlayer` names no account.
  virtual Result<std::vector<AccountRecord>> accountsPage(const std::string& afterPlayer,
                                                          std::int64_t limit) = 0;

  // PlayerBanned when the session's player is banned.
  virtual Result<Done> insertSession(const SessionRecord& session) = 0;
  // Nothing for an unknown token or a banned player's session.
  virtual Result<std::optional<SessionRecord>> findSession(const std::string& tokenHash) = 0;
  // Bans (or lets back) a player and ends every session of the player in one transaction,
  // then moves the revocation epoch on. AccountNotFound for no such player.
  // `audit` as for setBalance, with "true"/"false" for banned before and after.
  virtual Result<Done> setBanned(const std::string& playerId, bool banned, UnixSeconds time,
                                 const AuditEntry* audit = nullptr) = 0;
  virtual Result<bool> isBanned(const std::string& playerId) = 0;
  // Moves on whenever sessions end before their time; every process on the store sees it,
  // so a process may keep sessions cached while it stays the same.
  virtual Result<std::int64_t> revocationEpoch() = 0;
  // Deletes at most `limit` sessions expired at `now`; answers how many.
  virtual Result<std::int64_t> deleteExpiredSessions(UnixSeconds now, std::int64_t limit) = 0;
  // Call limits every process on the store shares; null for a store only one process uses,
  // which counts calls in its own memory.
  virtual CallBuckets* callBuckets() { return nullptr; }

  virtual Result<Balances> balances(const std::string& playerId) = 0;
  // Adds `delta` to one balance and writes one ledger row. CurrencyNotFound when the
  // player holds no such balance; BalanceOutOfRange when the result leaves int32;
  // CreditRefused when a `ceiling` is given and the credit does not fit under it, and when a
  // `view` is given and the player has no such view left to spend (the view is spent in the
  // same transaction).
  virtual Result<std::int32_t> applyDelta(const std::string& playerId, const std::string& code,
                                          std::int64_t delta, const std::string& why,
                                          UnixSeconds time, const KeyedWrite* keyed = nullptr,
                                          const CreditCeiling* ceiling = nullptr,
                                          const ViewClaim* view = nullptr) = 0;
  // Sets one balance (creating it when absent) with a ledger row of the difference.
  // `audit` (when given) is kept in the same transaction, with the balance before and after.
  virtual Result<std::int32_t> setBalance(const std::string& playerId, const std::string& code,
                                          std::int32_t value, const std::string& why,
                                          UnixSeconds time, const AuditEntry* audit = nullptr) = 0;
  // Opens a balance the player's title gained after the account was made: inserts it at
  // `opening` with an "opening" ledger row unless it exists. AccountNotFound for no player.
  virtual Result<Done> openBalance(const std::string& playerId, const std::string& code,
                                   std::int32_t opening, UnixSeconds time) = 0;
  // Deducts the price, writes the purchase and its ledger row; InsufficientFunds when
  // the balance is below the price. Returns the balance after.
  virtual Result<std::int32_t> purchase(const PurchaseRecord& purchase,
                                        const KeyedWrite* keyed = nullptr) = 0;
  // Oldest first; a page of rows with ids above page.after.
  virtual Result<std::vector<LedgerEntry>> ledger(
      const std::string& playerId,
      const Page& page = Page{0, std::numeric_limits<std::int64_t>::max()}) = 0;

  // Attaches the payout to the player's oldest purchase that has none yet and that `check`
  // (when given) accepts; NoPurchaseToPayOut when every purchase has one, else the check's
  // refusal of the oldest one when it accepts none. Fills id, purchaseId and the purchase's
  // item, price and currency.
  virtual Result<PayoutRecord> insertPayout(const PayoutRecord& payout,
                                            const KeyedWrite* keyed = nullptr,
                                            const PayoutCheck* check = nullptr) = 0;
  // Oldest first, with their purchases' item, price and currency.
  virtual Result<std::vector<PayoutRecord>> payouts(const PayoutFilter& filter) = 0;
  virtual Result<std::optional<PayoutRecord>> findPayout(std::int64_t id) = 0;
  // NotFound when no payout has that id; otherwise as payoutMoveRefused says. A move to
  // "rejected" credits the purchase's price back with one "payout_refund" ledger row in the
  // same transaction, so of two racing rejections one refunds and the other is PayoutIsFinal;
  // BalanceOutOfRange (nothing changed) when the refund would leave the 32-bit range.
  virtual Result<PayoutMoved> markPayout(std::int64_t id, const PayoutMove& move) = 0;

  // The answer kept under a player's key, if any.
  virtual Result<std::optional<KeptAnswer>> keptAnswer(const std::string& playerId,
                                                       const std::string& key) = 0;
  // Keeps the answer of a keyed call that changed nothing; a key kept already stays as it is.
  virtual Result<Done> keepAnswer(const std::string& playerId, const std::string& key,
                                  const KeptAnswer& answer, UnixSeconds time) = 0;

  // Keeps that the player logged in from `address` (first and latest time).
  virtual Result<Done> noteLogin(const std::string& playerId, const std::string& address,
                                 UnixSeconds time) = 0;
  virtual Result<SharedPlayers> playersSharing(const std::string& playerId) = 0;

  // Fills the signal's id.
  virtual Result<FraudSignal> insertSignal(const FraudSignal& signal) = 0;
  // Oldest first; every player's when `playerId` is empty.
  virtual Result<std::vector<FraudSignal>> signals(const std::string& playerId,
                                                   const Page& page) = 0;

  // Keeps a confirmed view; false (nothing changed) when its transaction id is kept already.
  virtual Result<bool> insertVerifiedView(const VerifiedView& view) = 0;
  // The player's views, newest first, at most `limit`.
  virtual Result<std::vector<VerifiedView>> verifiedViews(const std::string& playerId,
                                                          std::int64_t limit) = 0;

  // Keeps a confirmed install; false (nothing changed) when its transaction id is kept already.
  virtual Result<bool> insertPartnerInstall(const PartnerInstall& install) = 0;
  // The player's installs, newest first, at most `limit`.
  virtual Result<std::vector<PartnerInstall>> partnerInstalls(const std::string& playerId,
                                                              std::int64_t limit) = 0;
  // Counted in the store, for the review summary.
  virtual Result<ConfirmedCounts> confirmedCounts(const std::string& playerId) = 0;

  virtual Result<std::map<std::string, std::string>> titleSettings(const std::string& title) = 0;
  // An empty value removes the key. `audit` as for setBalance, with the values.
  virtual Result<Done> setTitleSetting(const std::string& title, const std::string& key,
                                       const std::string& value,
                                       const AuditEntry* audit = nullptr) = 0;
  // Newest first.
  virtual Result<std::vector<AuditEntry>> auditTrail(const AuditFilter& filter) = 0;

  // Keeps a console session, deleting those ended by `now` meanwhile.
  virtual Result<Done> insertConsoleSession(const ConsoleSessionRecord& session,
                                            const ConsoleSessionLife& life, UnixSeconds now) = 0;
  // The session live at `now`, its last use moved to `now`; nothing for an unknown or ended
  // one (which is deleted).
  virtual Result<std::optional<ConsoleSessionRecord>> useConsoleSession(
      const std::string& idHash, const ConsoleSessionLife& life, UnixSeconds now) = 0;
  virtual Result<Done> deleteConsoleSession(const std::string& idHash) = 0;

  // This store's own fault state, for /healthz and /metrics.
  StoreHealth& storeHealth() { return health_; }

 private:
  StoreHealth health_;
};

}  // namespace hilo::server
