// The device's clocks. Local time is the wall clock of the device's time zone, as a calendar
// reading; UTC is the system clock.
#pragma once

#include <chrono>

namespace hilo::platform {

using TimePoint = std::chrono::system_clock::time_point;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint utcNow() const = 0;
  // The local date and time read as if it were UTC (a calendar reading, no zone attached).
  virtual TimePoint localNow() const = 0;
};

}  // namespace hilo::platform
