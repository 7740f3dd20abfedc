/*
 * Measures a visit to an outside page through references to the owner's fields, which is why const
 * methods can change them.
 */
#include "shared/TimeAway.h"

#include <cmath>

namespace hilo::shared {

double secondsBetween(platform::TimePoint from, platform::TimePoint to) {
  // Negative when the clock was set back meanwhile, which then fails a positive minimum.
  const double s = std::chrono::duration<double>(to - from).count();
  return std::round(s * 1000.0) / 1000.0;
}

void TimeAway::paused(platform::TimePoint now) const {
  if (pending_) lastMinimize_ = now;
}

void TimeAway::focused(platform::TimePoint now) const {
  // The local clock decides, even when it was changed while away.
  if (pending_ && lastMinimize_) seconds_ = secondsBetween(*lastMinimize_, now);
}

bool TimeAway::judge(double minimum) const {
  // Taken before the reset below clears the measured time.
  const bool longEnough = seconds_ >= minimum;
  seconds_ = 0;
  lastMinimize_.reset();
  pending_ = false;
  return longEnough;
}

}  // namespace hilo::shared
