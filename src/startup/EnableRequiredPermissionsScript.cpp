#include "startup/EnableRequiredPermissionsScript.h"

#include "engine/Engine.h"
#include "platform/Device.h"
#include "platform/Services.h"

namespace hilo::game {

void EnableRequiredPermissionsScript::start() {
  if (Enable_Required_Permissions_Page) Enable_Required_Permissions_Page->setActive(false);
}

void EnableRequiredPermissionsScript::GoToSettingsButton() {
  auto& device = engine().services().device;
  device.openAppSettings(device.packageName());
}

void EnableRequiredPermissionsScript::describe(engine::FieldTable& f) {
  f.add("Enable_Required_Permissions_Page", Enable_Required_Permissions_Page);
  f.handler("GoToSettingsButton", [this] { GoToSettingsButton(); });
}

}  // namespace hilo::game
