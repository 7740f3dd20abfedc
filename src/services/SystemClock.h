// The device's real clocks: UTC from the system clock, local time from the system's time zone.
#pragma once

#include "platform/Clock.h"

namespace hilo::services {

class SystemClock : public platform::Clock {
 public:
  platform::TimePoint utcNow() const override;
  platform::TimePoint localNow() const override;
};

}  // namespace hilo::services
