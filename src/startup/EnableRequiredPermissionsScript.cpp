/*
 * Hides the permissions page when the scene starts; its button opens the system settings for this
 * app's own package.
 */
#include "startup/EnableRequiredPermissionsScript.h"

#include "engine/Runtime.h"
#include "platform/Device.h"
#include "platform/Services.h"

namespace hilo::game {

void EnableRequiredPermissionsScript::start() {
  // The pointer stays null on a scene that supplies no page, hence the test.
  if (Enable_Required_Permissions_Page) Enable_Required_Permissions_Page->setActive(false);
}

void EnableRequiredPermissionsScript::GoToSettingsButton() {
  auto& device = engine().services().device;
  device.openAppSettings(device.packageName());
}

void EnableRequiredPermissionsScript::describe(engine::FieldTable& f) {
  HILO_FIELD(f, Enable_Required_Permissions_Page);
  HILO_HANDLER(f, GoToSettingsButton);
}

}  // namespace hilo::game
