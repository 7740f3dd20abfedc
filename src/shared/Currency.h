// The backend's virtual-currency codes of the title.
#pragma once

#include <string_view>

#include "platform/Backend.h"

namespace hilo::currency {

inline constexpr const char* kCoins = "CO";
inline constexpr const char* kStamina = "ST";
inline constexpr const char* kClickyPoints = "CP";
inline constexpr const char* kRatingPoints = "RP";
inline constexpr const char* kInstallOffers = "SO";
inline constexpr const char* kAffiliateOffers = "AO";
inline constexpr const char* kTimedClaims = "NU";
inline constexpr const char* kCountryTier = "CT";

// A balance of the answer; 0 when the title did not send that code.
inline int balanceOf(const platform::Balances& balances, std::string_view code) {
  auto it = balances.find(code);
  return it == balances.end() ? 0 : it->second;
}

}  // namespace hilo::currency
