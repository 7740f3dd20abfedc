#include "services/SystemClock.h"

#include <ctime>

namespace hilo::services {

platform::TimePoint SystemClock::utcNow() const {
  return std::chrono::system_clock::now();
}

platform::TimePoint SystemClock::localNow() const {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // tm_gmtoff includes daylight saving, so the reading matches the wall clock.
  return now + std::chrono::seconds(local.tm_gmtoff);
}

}  // namespace hilo::services
