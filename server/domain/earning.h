// A title's earning rules: which credits an honest game can send, and how fast.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "server/core/result.h"
#include "server/storage/credit_ceiling.h"

namespace hilo::server {

// What one credit of a code may carry, and the ceiling of what the code's credits add up to:
// a bucket that holds `start` when the account is created, fills at `perHour` and holds at most
// one day's worth (docs/earning.md derives the defaults).
struct EarnRule {
  std::set<std::int64_t> amounts;
  std::int64_t upTo = 0;  // any amount from 1 to this one too
  double perHour = 0;     // 0: no ceiling
  double start = 0;
  bool onlyFromZero = false;  // one credit while the balance is 0 and none after
  // The amount must be the tier of the caller's country (the title's country tiers).
  bool tierOfCaller = false;

  bool allows(std::int64_t amount) const {
    return (amount >= 1 && amount <= upTo) || amounts.count(amount) > 0;
  }
  CreditCeiling ceiling(UnixSeconds accountCreated) const;
};

// Code -> rule. A credit of a code without a rule is refused while the rules are on.
using EarningRules = std::map<std::string, EarnRule>;

// The rules of the game's own credits for the eight codes of the default title.
EarningRules defaultEarningRules();

// {"CO": {"amounts": [1, 30], "up_to": 255, "per_hour": 11100, "start": 400}, "CT": {...,
// "only_from_zero": true}}. InvalidRequest names the first fault.
Result<EarningRules> parseEarningRules(const nlohmann::json& j);

}  // namespace hilo::server
