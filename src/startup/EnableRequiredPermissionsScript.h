// The page asking the player to grant the app's permissions.
#pragma once

#include "engine/Behaviour.h"

namespace hilo::game {

class EnableRequiredPermissionsScript : public engine::Behaviour {
 public:
  HILO_BEHAVIOUR(EnableRequiredPermissionsScript)

  void start() override;

  // Decides nothing yet: no permission is read, so the page is never asked for.
  void EnableRequiredPermissionsCheck() {}
  void GoToSettingsButton();

  engine::GameObject* Enable_Required_Permissions_Page = nullptr;

 protected:
  void describe(engine::FieldTable& f) override;
};

}  // namespace hilo::game
