#include "shared/RatingSteps.h"

#include "engine/Runtime.h"
#include "platform/Clock.h"
#include "platform/Device.h"
#include "platform/Services.h"
#include "shared/Widgets.h"

namespace hilo::shared {

engine::Task rateSteps(engine::Behaviour& owner, const TimeAway& away, RatePrompt prompt) {
  setShown(prompt.cover, true);
  co_await engine::seconds(kBeforeStorePageSeconds);
  owner.engine().services().device.openStore(prompt.packageId);
  // Game time stands still while the store page is in front, so this ends after the return.
  co_await engine::seconds(kBeforeJudgingSeconds);
  if (away.judge(kRatingStaySeconds)) {
    setShown(prompt.page, false);
    if (prompt.counted) prompt.counted();
  } else if (prompt.incentivised) {
    // The incentivised page stays beneath the notice.
    setShown(prompt.failedNotice, true);
  } else if (prompt.plainNotCounted) {
    prompt.plainNotCounted();
  }
  co_await engine::seconds(kBeforeHidingCoverSeconds);
  setShown(prompt.cover, false);
}

void ratingPaused(engine::Behaviour& owner, const TimeAway& normal, const TimeAway& incentivised) {
  const auto now = owner.engine().services().clock.localNow();
  normal.paused(now);
  incentivised.paused(now);
}

void ratingFocused(engine::Behaviour& owner, const TimeAway& normal, const TimeAway& incentivised) {
  const auto now = owner.engine().services().clock.localNow();
  normal.focused(now);
  incentivised.focused(now);
}

}  // namespace hilo::shared
