// Payout requests, each tied to one purchase.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/core/clock.h"
#include "server/domain/title.h"
#include "server/storage/storage.h"

namespace hilo::server {

struct PayoutOptions {
  // The form field naming the player whose purchase is paid out: the game's own.
  std::string playerField = "PlayfabIdValue";
  // Fields every form must carry besides the player field.
  std::vector<std::string> requiredFields;
  // The form field carrying the payout's amount, by provider: the game's own.
  std::map<std::string, std::string> amountFields = {{"paypal", "DollarAmountValue"},
                                                     {"paytm", "RupeesAmountValue"}};
};

// One payout of an operator's decision on several at once (Backend::decidePayouts).
struct PayoutDecision {
  std::int64_t id = 0;
  // This call moved it. False with no refusal: it was in that status already, decided by
  // someone else meanwhile, and nothing was done again.
  bool moved = false;
  std::optional<Error> refused;
  // The payout as it stands afterwards; nothing when no payout has that id.
  std::optional<PayoutRecord> now;
};

// The payouts one decision may name.
inline constexpr std::size_t kMaxDecidedPayouts = 100;

// The tier a payout is priced for: the player's "CT" balance, any value but 1, 2 or 3 (0 while
// undecided) counting as 4, as the game's forms pick their items.
int payoutTier(std::int64_t countryTier);

// Payout requests of the game's payment forms, each tied to one purchase.
class Payouts {
 public:
  Payouts(Storage& storage, const Clock& clock, PayoutOptions options);

  // InvalidRequest when the player field, the provider's amount field or a required field is
  // missing or empty; Forbidden when the form names another player than `sessionPlayer` (the
  // caller's session); NoPurchaseToPayOut when every purchase of the player has a payout;
  // PayoutDoesNotMatchPurchase (kept as a fraud signal) when the purchase the payout would be
  // tied to is not the payout item of the form's amount for the player's tier. A non-empty
  // idempotency key stores it at most once. It waits in "review" when `needsReview`, asked
  // once the form is found sound, answers true; null: when the player has fraud signals.
  using ReviewCheck = std::function<Result<bool>()>;
  Result<PayoutRecord> submit(const Title& title, const std::string& sessionPlayer,
                              const std::string& provider,
                              const std::map<std::string, std::string>& fields,
                              std::string_view key = {}, const ReviewCheck& needsReview = {});
  Result<std::vector<PayoutRecord>> list(const PayoutFilter& filter);
  Result<std::optional<PayoutRecord>> find(std::int64_t id);
  // InvalidRequest for a status other than pending, paid or rejected; otherwise as
  // Storage::markPayout: forward only, a rejection refunding the purchase once.
  Result<PayoutMoved> mark(std::int64_t id, const std::string& status,
                           const AuditEntry* audit = nullptr);

 private:
  Storage& storage_;
  const Clock& clock_;
  PayoutOptions options_;
};

}  // namespace hilo::server
