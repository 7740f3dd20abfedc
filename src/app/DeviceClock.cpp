/*
 * Passes system time through when real; when stepped, adds elapsed seconds to the UTC reading
 * taken at construction.
 */
#include "app/DeviceClock.h"

namespace hilo::app {

DeviceClock::DeviceClock(Mode mode) : mode_(mode), startUtc_(system_.utcNow()) {
  zone_ = system_.localNow() - startUtc_;
}

platform::TimePoint DeviceClock::utcNow() const {
  if (!stepped()) return system_.utcNow();
  // Game time 12.5 with 3600 skipped reads 3612.5 seconds past the start.
  const double seconds = (gameTime_ ? gameTime_() : 0.0) + skipped_;
  return startUtc_ + std::chrono::duration_cast<platform::TimePoint::duration>(
                         std::chrono::duration<double>(seconds));
}

platform::TimePoint DeviceClock::localNow() const {
  // A stepped clock keeps its starting offset, even across a daylight-saving change.
  return stepped() ? utcNow() + zone_ : system_.localNow();
}

void DeviceClock::skip(double seconds) {
  if (stepped() && seconds > 0) skipped_ += seconds;
}

}  // namespace hilo::app
