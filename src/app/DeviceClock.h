// The desktop client's device clock. Real: the system's own. Stepped (window tests): it starts at
// the system's reading and then moves only with game time and with the script's time away, so a
// timer read on the device clock costs a test no wall time and reads to the millisecond. Both are
// read on the main thread only.
#pragma once

#include <chrono>
#include <functional>

#include "platform/Clock.h"
#include "services/SystemClock.h"

namespace hilo::app {

class DeviceClock : public platform::Clock {
 public:
  enum class Mode { Real, Stepped };
  explicit DeviceClock(Mode mode = Mode::Real);

  platform::TimePoint utcNow() const override;
  platform::TimePoint localNow() const override;

  bool stepped() const { return mode_ == Mode::Stepped; }
  // The game time (seconds) a stepped clock follows; until it is given, the clock stands still.
  void follow(std::function<double()> gameTime) { gameTime_ = std::move(gameTime); }
  // A stepped clock moves `seconds` forward at once; a real one cannot be moved.
  void skip(double seconds);

 private:
  Mode mode_;
  services::SystemClock system_;
  platform::TimePoint startUtc_;
  platform::TimePoint::duration zone_{};  // local minus UTC at the start
  std::function<double()> gameTime_;
  double skipped_ = 0;
};

}  // namespace hilo::app
