#include "startup/DeviceIntegrityCheck.h"

#include <chrono>
#include <string>

#include "engine/FieldTable.h"
#include "engine/Runtime.h"
#include "platform/Clock.h"
#include "platform/Device.h"
#include "platform/Services.h"
#include "platform/Store.h"
#include "startup/Connectivity.h"

namespace hilo::game {

void DeviceIntegrityCheck::start() {
  if (deviceIsRooted()) {
    logWarning(*this, "Device integrity: the device is rooted");
    engine().loadScene("RootedDeviceScene");
    return;
  }
  if (clockIsManipulated()) {
    logWarning(*this, "Device integrity: the device clock was set back");
    engine().loadScene("CheatingDetectedScene");
  }
}

bool DeviceIntegrityCheck::deviceIsRooted() const {
  return engine().services().device.isRooted();
}

bool DeviceIntegrityCheck::clockIsManipulated() const {
  auto services = engine().services();
  using namespace std::chrono;
  const long long now = duration_cast<seconds>(services.clock.utcNow().time_since_epoch()).count();
  const auto lastSeen = engine::parseInteger(services.store.getText(kLastSeenKey));
  // The stamp moves to now even when the check fires: each set-back is caught once, so a clock
  // that was once wrong ahead never locks the player out.
  services.store.setText(kLastSeenKey, std::to_string(now));
  return clockSetBack(now, lastSeen);
}

}  // namespace hilo::game
