// The ceiling a credit must fit under, and the fraud signals a refused call leaves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "server/core/clock.h"
#include "server/core/error.h"

namespace hilo::server {

// A bucket per (player, code): it holds `start` at `origin` (the account's creation), fills at
// `perSecond` and holds at most `capacity`. A credit takes its amount out or is refused.
struct CreditCeiling {
  double perSecond = 0;  // 0: no bucket, only the zero rule below
  double start = 0;
  double capacity = 0;
  UnixSeconds origin = 0;
  bool onlyFromZero = false;  // a credit only while the balance is 0
};

// The bucket is kept as one mark, in milliseconds: its level at time t is
// min(capacity, perSecond * (t - mark)). No mark yet means the bucket as it was at `origin`.
// Returns the mark after taking `amount` at `now`, or nothing when the bucket holds less.
std::optional<std::int64_t> takeFromBucket(const CreditCeiling& ceiling,
                                           std::optional<std::int64_t> markMs, std::int64_t amount,
                                           UnixSeconds now);

// What a store answers for a credit past its ceiling.
Error creditPastCeiling();

// Why an add's update of a balance matched no row, from that row as read afterwards (its
// balance and bucket mark): past the ceiling, or out of the 32-bit range; nothing when neither.
std::optional<Error> whyNotAdded(std::int64_t balance, std::optional<std::int64_t> markMs,
                                 std::int64_t delta, UnixSeconds now, const CreditCeiling* ceiling);

// What a store answers for a change of a paid or rejected payout.
Error payoutIsFinal();

// A call refused by the title's earning or payout rules, kept for the operator.
struct FraudSignal {
  std::int64_t id = 0;
  std::string playerId;
  std::string call;  // "currency/add CO 2000000000", "payout paypal", ...
  std::string reason;
  UnixSeconds time = 0;
};

// A page of a listing: `limit` rows after the row id `after` (0: from the start).
struct Page {
  std::int64_t after = 0;
  std::int64_t limit = 100;
};

}  // namespace hilo::server
