/*
 * Decides from two status names alone whether a payout may move.
 */
#include "server/storage/payout_moves.h"

namespace hilo::server {

std::optional<Error> payoutMoveRefused(const std::string& from, const std::string& to) {
  using namespace payout_status;
  // Tested first, so a paid payout can never be rejected and refunded afterwards.
  if (from == kPaid || from == kRejected) return payoutIsFinal();
  if (to == kPaid && from == kReview)
    return Error{ErrorCode::PayoutNotApproved, "the payout waits for review: approve it first"};
  if (to != kPending && to != kPaid && to != kRejected)
    return Error{ErrorCode::InvalidRequest, "status must be pending, paid or rejected"};
  return std::nullopt;
}

}  // namespace hilo::server
