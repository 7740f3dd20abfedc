// The start-up gate's two device-integrity checks: a rooted device leads to "RootedDeviceScene",
// a device clock set back to "CheatingDetectedScene" (docs/scenes.md says how each decides).
#pragma once

#include <optional>

#include "engine/Behaviour.h"

namespace hilo::game {

class DeviceIntegrityCheck : public engine::Behaviour {
 public:
  HILO_BEHAVIOUR(DeviceIntegrityCheck)

  // The store key of the latest UTC time a start has seen, whole seconds as decimal text.
  static constexpr const char* kLastSeenKey = "LastSeenUtcTimeKey";
  // Clock corrections smaller than this are not manipulation.
  static constexpr long long kClockTolerance = 3600;

  void start() override;

  // True when `now` lies more than the tolerance before the time seen last.
  static bool clockSetBack(long long now, std::optional<long long> lastSeen) {
    return lastSeen && now + kClockTolerance < *lastSeen;
  }

 private:
  bool deviceIsRooted() const;
  bool clockIsManipulated() const;
};

}  // namespace hilo::game
