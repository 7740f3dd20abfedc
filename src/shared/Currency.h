// The backend's virtual-currency codes of the title.
#pragma once

namespace hilo::currency {

inline constexpr const char* kCoins = "CO";
inline constexpr const char* kStamina = "ST";
inline constexpr const char* kClickyPoints = "CP";
inline constexpr const char* kRatingPoints = "RP";
inline constexpr const char* kInstallOffers = "SO";
inline constexpr const char* kAffiliateOffers = "AO";
inline constexpr const char* kTimedClaims = "NU";
inline constexpr const char* kCountryTier = "CT";

}  // namespace hilo::currency
