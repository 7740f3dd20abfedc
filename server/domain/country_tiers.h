// Which payout tier a country is in: the server's own answer, so a player cannot pick one.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "server/core/result.h"

namespace hilo::server {

// Country code (as the geolocation answer gives it) -> tier 1 to 3; every other code,
// the empty one included, is tier 4.
class CountryTiers {
 public:
  // The game's own lists: a code in more than one takes the lowest tier.
  CountryTiers();
  int tierOf(std::string_view countryCode) const;
  // {"1": ["US", ...], "2": [...], "3": [...]}; InvalidRequest names the fault.
  static Result<CountryTiers> parse(const nlohmann::json& j);

 private:
  std::map<std::string, int, std::less<>> tiers_;
};

}  // namespace hilo::server
