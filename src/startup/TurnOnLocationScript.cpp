/*
 * Hides the location page at the scene's start and serves its two buttons: one opens the system's
 * location settings, the other loads the home scene.
 */
#include "startup/TurnOnLocationScript.h"

#include "engine/Runtime.h"
#include "platform/Device.h"
#include "platform/Services.h"
#include "startup/Connectivity.h"

namespace hilo::game {

void TurnOnLocationScript::start() {
  // A scene may leave the page unset, which keeps the pointer null.
  if (Turn_On_Location_Page) Turn_On_Location_Page->setActive(false);
}

void TurnOnLocationScript::OkButton() {
  engine().services().device.openSettings(kLocationSettings);
}

void TurnOnLocationScript::CancelButton() {
  engine().loadScene(kHomeScene);
}

void TurnOnLocationScript::describe(engine::FieldTable& f) {
  HILO_FIELD(f, Turn_On_Location_Page);
  HILO_HANDLER(f, OkButton);
  HILO_HANDLER(f, CancelButton);
}

}  // namespace hilo::game
