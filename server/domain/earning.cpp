#include "server/domain/earning.h"

#include <nlohmann/json.hpp>

namespace hilo::server {

namespace {

constexpr double kDaySeconds = 86400;

// Hourly fills of the fastest honest play; docs/earning.md shows the sums.
constexpr double kCoinsPerHour = 11100;
constexpr double kHeartsPerHour = 10800;
constexpr double kClickyPointsPerHour = 340;
constexpr double kRatingPointsPerHour = 3700;
constexpr double kClaimsPerHour = 5.1;
constexpr double kOffersPerHour = 1.0 / 24;

}  // namespace

CreditCeiling EarnRule::ceiling(UnixSeconds accountCreated) const {
  CreditCeiling c;
  c.perSecond = perHour / 3600;
  c.start = start;
  // For CO, 11100 / 3600 is about 3.083 a second, so a day's fill is 266400, well above the start
  // of 400. The max keeps a start larger than a day's fill from being cut down.
  c.capacity = std::max(start, c.perSecond * kDaySeconds);
  c.origin = accountCreated;
  c.onlyFromZero = onlyFromZero;
  return c;
}

EarningRules defaultEarningRules() {
  EarningRules r;
  // A won round 1, hourly 10, a video offer 5, daily 30, rating 50, bonus and affiliate 100,
  // one to four partner apps 50 each, a clicky game up to 255 taps.
  r["CO"] = {{1, 5, 10, 30, 50, 100, 150, 200}, 255, kCoinsPerHour, 400, false};
  r["ST"] = {{}, 0, kHeartsPerHour, 15, false};
  for (std::int64_t h = 5; h <= 15; ++h) r["ST"].amounts.insert(h);
  r["CP"] = {{1}, 0, kClickyPointsPerHour, 1, false};
  r["RP"] = {{1, 100}, 0, kRatingPointsPerHour, 101, false};
  r["SO"] = {{1}, 0, kOffersPerHour, 1, false};
  r["AO"] = {{1}, 0, kOffersPerHour, 1, false};
  // The four claims a new player has, and all four again at the server's next midnight, which
  // releases every timed claim at once and may come a minute after the account.
  r["NU"] = {{1}, 0, kClaimsPerHour, 8, false};
  r["CT"] = {{1, 2, 3, 4}, 0, 0, 0, true, true};
  return r;
}

Result<EarningRules> parseEarningRules(const nlohmann::json& j) {
  if (!j.is_object()) return fail(ErrorCode::InvalidRequest, "\"earning\" must be an object");
  EarningRules out;
  for (const auto& item : j.items()) {
    const std::string code = item.key();
    const nlohmann::json& v = item.value();
    const auto bad = [&code](const std::string& what) {
      return fail(ErrorCode::InvalidRequest, "earning rule " + code + ": " + what);
    };
    if (!v.is_object()) return bad("must be an object");
    EarnRule rule;
    if (v.contains("amounts")) {
      if (!v["amounts"].is_array()) return bad("\"amounts\" must be an array");
      for (const auto& a : v["amounts"]) {
        if (!a.is_number_integer() || a.get<std::int64_t>() < 1)
          return bad("amounts must be integers of at least 1");
        rule.amounts.insert(a.get<std::int64_t>());
      }
    }
    if (v.contains("up_to")) {
      if (!v["up_to"].is_number_integer() || v["up_to"].get<std::int64_t>() < 0)
        return bad("\"up_to\" must be an integer of at least 0");
      rule.upTo = v["up_to"].get<std::int64_t>();
    }
    for (const auto& [key, target] :
         {std::pair<const char*, double*>{"per_hour", &rule.perHour}, {"start", &rule.start}}) {
      if (!v.contains(key)) continue;
      if (!v[key].is_number() || v[key].get<double>() < 0)
        return bad(std::string("\"") + key + "\" must be a number of at least 0");
      *target = v[key].get<double>();
    }
    if (v.contains("only_from_zero")) {
      if (!v["only_from_zero"].is_boolean()) return bad("\"only_from_zero\" must be true or false");
      rule.onlyFromZero = v["only_from_zero"].get<bool>();
    }
    if (v.contains("tier_of_caller")) {
      if (!v["tier_of_caller"].is_boolean()) return bad("\"tier_of_caller\" must be true or false");
      rule.tierOfCaller = v["tier_of_caller"].get<bool>();
    }
    out[code] = std::move(rule);
  }
  return out;
}

}  // namespace hilo::server
