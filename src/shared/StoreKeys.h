// Persistent-store keys that more than one controller reads or writes.
#pragma once

namespace hilo::keys {

// A saved value is found by the text, not by the constant's name: a constant can be renamed
// freely, but a changed text leaves values saved earlier unread. The texts follow no common
// pattern, so use the constants rather than typing a key again.
inline constexpr const char* kPlayerId = "SavePlayfabId";
inline constexpr const char* kUserEmail = "SaveUserEmail";
inline constexpr const char* kAppPackageId = "VantoroAppPackageIdKey";
inline constexpr const char* kCountryTier = "UserCountryTierKey";
inline constexpr const char* kTotalWinCount = "TotalWinCountSave";
inline constexpr const char* kTotalLoseCount = "TotalLoseCountSave";
inline constexpr const char* kTotalPlayedCount = "TotalPlayedCountSave";
inline constexpr const char* kFreshGameStartCount = "IsFreshGameStartCountKey";
// The two timers differ in one digit only; sharing a text would make each overwrite the other.
inline constexpr const char* kVideoOffers1Timer = "_VideoOffers1Timer";
inline constexpr const char* kVideoOffers2Timer = "_VideoOffers2Timer";
inline constexpr const char* kTransitionAdCount = "ShowInterstitialAdsOnTransitionCountKey";
inline constexpr const char* kRatingWinCount = "PlayerWinningCountForShowingRatingsPageKey";
inline constexpr const char* kDiceColourCount = "SaveDiceColorChangerCountKey";
inline constexpr const char* kDiceColourNumber = "SaveRandomColorNumberKey";

}  // namespace hilo::keys
