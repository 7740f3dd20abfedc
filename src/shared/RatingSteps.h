// The rating prompts' Rate steps, the same in the home and the game scene: the cover shows, the
// store page opens after a short wait, the time away is judged after another, and the cover goes.
#pragma once

#include <functional>
#include <string>

#include "engine/Behaviour.h"
#include "engine/Object.h"
#include "engine/Task.h"
#include "shared/TimeAway.h"

namespace hilo::shared {

inline constexpr double kBeforeStorePageSeconds = 1.5;
inline constexpr double kBeforeJudgingSeconds = 1.5;
inline constexpr double kBeforeHidingCoverSeconds = 0.2;
// A rating counts only when the player stayed on the store page at least this long.
inline constexpr double kRatingStaySeconds = 20;

// What differs between the owners of the prompt.
struct RatePrompt {
  engine::GameObject* cover = nullptr;  // the loading cover over the scene
  engine::GameObject* page = nullptr;   // the prompt shown: hidden once the rating counts
  // Shown over the incentivised page when its rating does not count.
  engine::GameObject* failedNotice = nullptr;
  const std::string& packageId;  // read when the store page opens
  bool incentivised = false;
  // The rating counted and the page is gone: credit it and bring the scene up to date.
  std::function<void()> counted;
  // The plain page's rating did not count: the page stays.
  std::function<void()> plainNotCounted;
};

// Runs as the owner's task; `away` is the owner's time away for this page.
engine::Task rateSteps(engine::Behaviour& owner, const TimeAway& away, RatePrompt prompt);

// The two prompts' times away, told of every pause and return together.
void ratingPaused(engine::Behaviour& owner, const TimeAway& normal, const TimeAway& incentivised);
void ratingFocused(engine::Behaviour& owner, const TimeAway& normal, const TimeAway& incentivised);

}  // namespace hilo::shared
