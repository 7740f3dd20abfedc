// What the operator sees of a payout: its item's tier and a review summary from the ledger.
#pragma once

#include <limits>
#include <string>
#include <vector>

#include "server/core/clock.h"
#include "server/domain/title.h"
#include "server/storage/storage.h"

namespace hilo::server {

// A player's record as a payout review weighs it, read from the ledger and the signals.
struct ReviewSummary {
  UnixSeconds accountCreated = 0;
  std::int64_t accountAgeSeconds = 0;
  std::int64_t coinsEarned = 0;  // CO the game credited ("add" rows)
  // Time spent playing: the gaps between the player's credits and debits of at most
  // kPlayGapSeconds, so a night away counts nothing.
  std::int64_t playSeconds = 0;
  std::int64_t coinsPerPlayHour = 0;  // over at least a minute of play
  double ceilingPerHour = 0;          // the title's CO rule: the fastest honest play
  std::int64_t coinsCeiling = 0;      // what that play earns from the account's creation
  bool fasterThanHonest = false;      // above either ceiling (the rate over ten minutes' play)
  std::int64_t refusedCalls = 0;      // fraud signals
  // Credits a rewarded video pays (hearts, a video offer's 5, the bonus's 100) that spent no
  // confirmed view, beside the views and installs the ad network and the partners confirmed.
  std::int64_t videoCreditsWithoutView = 0;
  std::int64_t verifiedViews = 0;
  std::int64_t partnerInstalls = 0;
  std::vector<std::string> sameDevice;   // other players with the account's device id
  std::vector<std::string> sameAddress;  // other players seen logging in from its addresses
  // Of those, the ones who had asked for a payout by the time judged.
  std::vector<std::string> sameDeviceRequesters;
  std::vector<std::string> sameAddressRequesters;
  bool youngAccount = false;  // younger than the title's review age at the time judged
  // Why a payout asked for at the time judged goes to review (kReview* below); none: pending.
  std::vector<std::string> reviewReasons;
};

inline constexpr const char* kReviewRefusedCalls = "refused_calls";
inline constexpr const char* kReviewSharedDevice = "shared_device";
inline constexpr const char* kReviewSharedAddress = "shared_address";
inline constexpr const char* kReviewYoungAccount = "young_account";
inline constexpr const char* kReviewFasterThanHonest = "faster_than_honest";

inline constexpr std::int64_t kPlayGapSeconds = 300;

// A payout as the admin views list it: the request, its purchase's item, price and currency
// (in `payout`), the tier that item is priced for (0 when the title no longer has it) and the
// review summary of its player.
struct PayoutView {
  PayoutRecord payout;
  int tier = 0;
  ReviewSummary summary;
};

// Computes review summaries from the store.
class PayoutReview {
 public:
  PayoutReview(Storage& storage, const Clock& clock) : storage_(storage), clock_(clock) {}

  // The record as of `asOf` (a payout's time) for what sends a payout to review: the account's
  // age then, the refused calls and other players' payout requests made by then, and before
  // the payout `before` (ids grow with time; a second holds many requests).
  Result<ReviewSummary> summarize(const AccountRecord& account, const Title& title,
                                  UnixSeconds asOf,
                                  std::int64_t before = std::numeric_limits<std::int64_t>::max());

 private:
  Result<std::vector<std::string>> requesters(const std::vector<std::string>& ids, UnixSeconds asOf,
                                              std::int64_t before);

  Storage& storage_;
  const Clock& clock_;
};

}  // namespace hilo::server
