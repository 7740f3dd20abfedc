/*
 * Turns country codes into payout tiers through one map, filled either from the built-in lists or
 * from a title's JSON. Both ways insert tier 1 first and never overwrite, so a repeated code keeps
 * its lowest tier. A lookup that finds nothing answers 4, so tier 4 is never stored.
 */
#include "server/domain/country_tiers.h"

#include <initializer_list>
#include <nlohmann/json.hpp>

namespace hilo::server {

namespace {

// The same lists the game's tier finder starts with.
constexpr std::initializer_list<const char*> kTier1 = {"US", "CA", "AU", "UK", "GB"};
constexpr std::initializer_list<const char*> kTier2 = {
    "AT", "BE", "CO", "HR", "CZ", "DK", "FI", "FR", "GE", "DE", "IE", "IL", "IT", "KR",
    "LT", "LU", "MU", "NL", "NZ", "NI", "NO", "PL", "SI", "ES", "SE", "TW", "MK", "SK"};
constexpr std::initializer_list<const char*> kTier3 = {
    "AL", "AO", "AR", "AM", "AW", "AZ", "BS", "BH", "BD", "BB", "BY", "BZ", "BJ", "BW", "BR",
    "BG", "BF", "BI", "KH", "CM", "CV", "TD", "CL", "KM", "CR", "CY", "DJ", "DO", "EC", "EG",
    "SV", "EE", "ET", "FJ", "GA", "GH", "GR", "GT", "GN", "GW", "GY", "HT", "HN", "HK", "HU",
    "IS", "IN", "ID", "IR", "IQ", "JM", "JP", "JO", "KZ", "KE", "KI", "LV", "LB", "LS", "LR",
    "MW", "MY", "MV", "ML", "MT", "MH", "MR", "MX", "MN", "ME", "MA", "MZ", "NA", "NP", "NE",
    "NG", "OM", "PK", "PW", "PA", "PY", "PE", "PH", "PT", "QA", "RO", "RW", "SN", "RS", "SC",
    "SL", "SG", "SB", "ZA", "SS", "LK", "SR", "SZ", "CH", "TJ", "TH", "TL", "TG", "TO", "TN",
    "TR", "TM", "UG", "UA", "AE", "UY", "UZ", "ZM", "AG", "BO", "BA", "BN", "CN", "CG", "CD",
    "CI", "CW", "GM", "LA", "MO", "FM", "MD", "RU", "LC", "VC", "TZ", "TT", "VE", "VN"};

}  // namespace

CountryTiers::CountryTiers() {
  int tier = 1;
  // The order of the lists sets the tier number, so moving one renumbers its countries.
  for (const auto& list : {kTier1, kTier2, kTier3}) {
    for (const char* code : list) tiers_.emplace(code, tier);
    ++tier;
  }
}

int CountryTiers::tierOf(std::string_view countryCode) const {
  // Matching is exact and case-sensitive: "US" gives 1, "us" gives 4.
  auto it = tiers_.find(countryCode);
  return it == tiers_.end() ? 4 : it->second;
}

Result<CountryTiers> CountryTiers::parse(const nlohmann::json& j) {
  const auto bad = [] {
    return fail(ErrorCode::InvalidRequest,
                "\"country_tiers\" must be {\"1\": [codes], \"2\": [...], \"3\": [...]}");
  };
  if (!j.is_object()) return bad();
  CountryTiers out;
  // The constructor has filled in the built-in lists; without this they would mix with the
  // configured ones.
  out.tiers_.clear();
  for (const char* key : {"1", "2", "3"}) {
    // A tier left out stays empty, so {} puts every country in tier 4. The check must precede
    // j[key], which on a const object needs the key to exist.
    if (!j.contains(key)) continue;
    if (!j[key].is_array()) return bad();
    for (const auto& code : j[key]) {
      if (!code.is_string() || code.get<std::string>().empty()) return bad();
      // The digit gives the tier: '2' - '0' is 2.
      out.tiers_.emplace(code.get<std::string>(), key[0] - '0');
    }
  }
  // Refuses other keys, such as "4", rather than ignoring them.
  for (const auto& [key, value] : j.items())
    if (key != "1" && key != "2" && key != "3") return bad();
  return out;
}

}  // namespace hilo::server
