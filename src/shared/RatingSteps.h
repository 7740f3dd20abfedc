// The timings of the rating prompts' Rate steps, the same in the home and the game scene: the
// cover shows, the store page opens after a short wait, the time away is judged after another, and
// the cover goes.
#pragma once

namespace hilo::shared {

inline constexpr double kBeforeStorePageSeconds = 1.5;
inline constexpr double kBeforeJudgingSeconds = 1.5;
inline constexpr double kBeforeHidingCoverSeconds = 0.2;
// A rating counts only when the player stayed on the store page at least this long.
inline constexpr double kRatingStaySeconds = 20;

}  // namespace hilo::shared
