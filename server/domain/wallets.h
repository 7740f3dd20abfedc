// Players' balances and their changes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "server/core/clock.h"
#include "server/domain/answers.h"
#include "server/domain/title.h"

namespace hilo::server {

// A player's balances: every change is one storage transaction with one ledger row.
class Wallets {
 public:
  Wallets(Storage& storage, const Clock& clock) : storage_(storage), clock_(clock) {}

  // amount must be 0 to 2^31-1 (InvalidRequest); the code must be the title's
  // (CurrencyNotFound); the result must stay in int32 (BalanceOutOfRange).
  // A non-empty idempotency key makes the change at most once (server/domain/idempotency.h).
  Result<CurrencyAnswer> add(const Title& title, const std::string& playerId,
                             const std::string& code, std::int64_t amount,
                             std::string_view key = {});
  Result<CurrencyAnswer> subtract(const Title& title, const std::string& playerId,
                                  const std::string& code, std::int64_t amount,
                                  std::string_view key = {});
  // Every code of the title; a code the player has no row for shows its opening balance.
  Result<Balances> balances(const Title& title, const std::string& playerId);
  // Sets a balance outright, ledgered as an admin grant.
  Result<CurrencyAnswer> grant(const Title& title, const std::string& playerId,
                               const std::string& code, std::int64_t balance);

 private:
  Result<CurrencyAnswer> change(const Title& title, const std::string& playerId,
                                const std::string& code, std::int64_t amount, bool subtract,
                                std::string_view key);
  Result<CurrencyAnswer> apply(const Title& title, const std::string& playerId,
                               const std::string& code, std::int64_t amount, bool subtract,
                               const KeyedWrite* keyed);

  Storage& storage_;
  const Clock& clock_;
};

}  // namespace hilo::server
