// How payouts are listed and move between states, the same in every store.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "server/core/clock.h"
#include "server/core/error.h"
#include "server/storage/audit.h"
#include "server/storage/credit_ceiling.h"

namespace hilo::server {

struct PurchaseRecord;

// Payout states: "review" (the player has fraud signals) -> "pending" -> "paid", or from
// either of the first two -> "rejected". Paid and rejected are final.
namespace payout_status {
inline constexpr const char* kReview = "review";
inline constexpr const char* kPending = "pending";
inline constexpr const char* kPaid = "paid";
inline constexpr const char* kRejected = "rejected";
}  // namespace payout_status

// A payout listing: every status or one, every player or one, a page of ids.
struct PayoutFilter {
  PayoutFilter() = default;
  explicit PayoutFilter(std::optional<std::string> s, std::string player = {},
                        Page p = Page{0, std::numeric_limits<std::int64_t>::max()})
      : status(std::move(s)), playerId(std::move(player)), page(p) {}

  std::optional<std::string> status;
  std::string playerId;  // empty: every player's
  Page page{0, std::numeric_limits<std::int64_t>::max()};
};

// A move of one payout to `to`; a move to "rejected" refunds the purchase at `time`.
struct PayoutMove {
  std::string to;
  UnixSeconds time = 0;
  // Kept with the move when it changes the status; the payout then records when and by whom.
  const AuditEntry* audit = nullptr;
};

// What a move changed: the status after, and the balance after the refund when it refunded.
struct PayoutMoved {
  std::string status;
  std::string refundCode;  // empty when nothing was refunded
  std::int32_t refunded = 0;
  std::int32_t balance = 0;
  // Whether this move changed the status: false when the payout was in `status` already.
  bool changed = false;
};

// Run inside the intake's transaction on the purchase the payout would be tied to: an error
// refuses the payout and changes nothing.
using PayoutCheck = std::function<std::optional<Error>(const PurchaseRecord&)>;

// Why a payout in `from` cannot move to `to` (PayoutIsFinal, PayoutNotApproved, InvalidRequest);
// nothing when it can. Moving to the state it is in is allowed (it changes nothing).
std::optional<Error> payoutMoveRefused(const std::string& from, const std::string& to);

}  // namespace hilo::server
