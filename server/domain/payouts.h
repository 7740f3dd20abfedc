// Payout requests, each tied to one purchase.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "server/core/clock.h"
#include "server/storage/storage.h"

namespace hilo::server {

struct PayoutOptions {
  // The form field naming the player whose purchase is paid out: the game's own.
  std::string playerField = "PlayfabIdValue";
  // Fields every form must carry besides the player field.
  std::vector<std::string> requiredFields;
};

// Payout requests of the game's payment forms, each tied to one purchase.
class Payouts {
 public:
  Payouts(Storage& storage, const Clock& clock, PayoutOptions options);

  // InvalidRequest when a required field is missing or empty; Forbidden when the form names
  // another player than `sessionPlayer` (the caller's session); NoPurchaseToPayOut when every
  // purchase of the player has a payout. A non-empty idempotency key stores it at most once.
  Result<PayoutRecord> submit(const std::string& sessionPlayer, const std::string& provider,
                              const std::map<std::string, std::string>& fields,
                              std::string_view key = {});
  Result<std::vector<PayoutRecord>> list(const std::optional<std::string>& status);
  // InvalidRequest for a status other than pending, paid or rejected; PayoutIsFinal once it is
  // paid or rejected. A payout of a player with fraud signals starts in "review".
  Result<Done> mark(std::int64_t id, const std::string& status);

 private:
  Storage& storage_;
  const Clock& clock_;
  PayoutOptions options_;
};

}  // namespace hilo::server
