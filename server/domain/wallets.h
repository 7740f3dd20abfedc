// Players' balances and their changes.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/core/clock.h"
#include "server/domain/answers.h"
#include "server/domain/rewarded_videos.h"
#include "server/domain/title.h"

namespace hilo::server {

// What the title's verified videos ask of one credit (with the earning rules on).
struct CreditVerification {
  // The verified features whose video the credit may be paying: it spends an unused view of
  // one of them, no older than `windowSeconds`, when the player has one.
  std::vector<const VideoFeature*> paying;
  // Taken out of the code's allowance for credits that spend no view.
  VerifiedShare share;
  std::int64_t windowSeconds = 3600;
};

// A player's balances: every change is one storage transaction with one ledger row.
class Wallets {
 public:
  // With `earningRules`, a credit must be one the title's rules allow (CreditRefused otherwise,
  // kept as a fraud signal); debits are never refused by them.
  Wallets(Storage& storage, const Clock& clock, bool earningRules = false)
      : storage_(storage), clock_(clock), earningRules_(earningRules) {}

  // amount must be 0 to 2^31-1 (InvalidRequest); the code must be the title's
  // (CurrencyNotFound); the result must stay in int32 (BalanceOutOfRange). An amount of 0
  // changes nothing, writes no ledger row and answers the balance.
  // A non-empty idempotency key makes the change at most once (server/domain/idempotency.h).
  // `accountCreated` (the session's) starts the earning ceiling; 0 reads it from the account.
  // `callerCountry` (when known) decides the one tier a CT credit may carry.
  Result<CurrencyAnswer> add(const Title& title, const std::string& playerId,
                             UnixSeconds accountCreated, const std::string& code,
                             std::int64_t amount, std::string_view key = {},
                             const std::optional<std::string>& callerCountry = std::nullopt,
                             const CreditVerification& verification = {});
  Result<CurrencyAnswer> subtract(const Title& title, const std::string& playerId,
                                  const std::string& code, std::int64_t amount,
                                  std::string_view key = {});
  // Every code of the title; a code the player has no row for shows its opening balance.
  Result<Balances> balances(const Title& title, const std::string& playerId);
  // Turns the earning rules on or off for the calls that follow.
  void setEarningRules(bool on) { earningRules_ = on; }
  bool earningRules() const { return earningRules_; }
  // Sets a balance outright, ledgered as an admin grant.
  Result<CurrencyAnswer> grant(const Title& title, const std::string& playerId,
                               const std::string& code, std::int64_t balance,
                               const AuditEntry* audit = nullptr);

 private:
  // What a change is and who asks for it, as the rules weigh it.
  struct Change {
    const Title& title;
    const std::string& playerId;
    UnixSeconds accountCreated;
    const std::string& code;
    std::int64_t amount;
    bool subtract;
    const std::optional<std::string>& callerCountry;
    const CreditVerification& verification;
  };
  Result<CurrencyAnswer> change(const Change& c, std::string_view key);
  Result<CurrencyAnswer> apply(const Change& c, const KeyedWrite* keyed);

  // The credit's ceiling, or the refusal (recorded) when no rule of the title allows it or
  // the verified videos leave the code no allowance without a view.
  Result<CreditCeiling> creditCeiling(const Change& c, const VerifiedShare& share);
  Error refuse(const Change& c, const std::string& why);

  Storage& storage_;
  const Clock& clock_;
  std::atomic<bool> earningRules_;
};

}  // namespace hilo::server
