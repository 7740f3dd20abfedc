/*
 * Works out a credit bucket from a single time mark, so that no level has to be stored or
 * refilled, and explains afterwards why an add was refused. whyNotAdded() runs takeFromBucket()
 * only to learn whether it refuses, and drops the mark it returns.
 */
#include "server/storage/credit_ceiling.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hilo::server {

std::optional<std::int64_t> takeFromBucket(const CreditCeiling& ceiling,
                                           std::optional<std::int64_t> markMs, std::int64_t amount,
                                           UnixSeconds now) {
  if (ceiling.perSecond <= 0) return markMs.value_or(0);
  const double rate = ceiling.perSecond / 1000.0;  // per millisecond
  const double origin = static_cast<double>(ceiling.origin) * 1000.0;
  // Without a mark, one is placed start / rate before origin, which makes the level at origin
  // equal `start`, capacity permitting.
  const double mark = markMs ? static_cast<double>(*markMs) : origin - ceiling.start / rate;
  const double t = static_cast<double>(now) * 1000.0;
  const double level = std::min(ceiling.capacity, rate * (t - mark));
  // A hair of slack so that the fill of whole seconds never loses a coin to rounding.
  if (static_cast<double>(amount) > level + 1e-6) return std::nullopt;
  // Sets the mark so that the level at `now` is what remains: at 2 per second, with 10 held and 4
  // taken, 6 / 0.002 puts it 3000 ms before now.
  return static_cast<std::int64_t>(std::floor(t - (level - static_cast<double>(amount)) / rate));
}

Error creditPastCeiling() {
  return Error{ErrorCode::CreditRefused, "the credit is past what the game could have earned"};
}

std::optional<Error> whyNotAdded(std::int64_t balance, std::optional<std::int64_t> markMs,
                                 std::int64_t delta, UnixSeconds now,
                                 const CreditCeiling* ceiling) {
  if (ceiling != nullptr) {
    if (ceiling->onlyFromZero && balance != 0) return creditPastCeiling();
    if (ceiling->perSecond > 0 && !takeFromBucket(*ceiling, markMs, delta, now))
      return creditPastCeiling();
  }
  const std::int64_t after = balance + delta;
  if (after < std::numeric_limits<std::int32_t>::min() ||
      after > std::numeric_limits<std::int32_t>::max())
    return Error{ErrorCode::BalanceOutOfRange, "the balance would leave the 32-bit range"};
  return std::nullopt;
}

Error payoutIsFinal() {
  return Error{ErrorCode::PayoutIsFinal, "the payout is paid or rejected already"};
}

}  // namespace hilo::server
