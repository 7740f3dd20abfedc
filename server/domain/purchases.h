// Buying catalog items.
#pragma once

#include "server/core/clock.h"
#include "server/domain/answers.h"
#include "server/domain/title.h"

namespace hilo::server {

// Buying catalog items: the price sent must be the catalog's, and the balance
// check and deduction happen in one storage transaction.
class Purchases {
 public:
  Purchases(Storage& storage, const Clock& clock) : storage_(storage), clock_(clock) {}

  // InvalidRequest (price outside 0..2^31-1), CurrencyNotFound, ItemNotFound, WrongPrice (price or
  // currency differs from the catalog), InsufficientFunds; checked in that order.
  // A non-empty idempotency key makes the purchase at most once.
  Result<PurchaseAnswer> buy(const Title& title, const std::string& playerId,
                             const std::string& itemId, std::int64_t price,
                             const std::string& currency, std::string_view key = {});

 private:
  Result<PurchaseAnswer> apply(const Title& title, const PurchaseRecord& request,
                               std::int64_t price, const KeyedWrite* keyed);

  Storage& storage_;
  const Clock& clock_;
};

}  // namespace hilo::server
