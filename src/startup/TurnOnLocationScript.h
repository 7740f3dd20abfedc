// The page asking the player to switch on the device's location service.
#pragma once

#include "engine/Behaviour.h"

namespace hilo::game {

class TurnOnLocationScript : public engine::Behaviour {
 public:
  HILO_BEHAVIOUR(TurnOnLocationScript)

  static constexpr const char* kLocationSettings = "android.settings.LOCATION_SOURCE_SETTINGS";

  void start() override;

  // Decides nothing yet: no location reading exists, so the page is never asked for.
  void TurnOnLocationCheck() {}
  void OkButton();
  void CancelButton();

  engine::GameObject* Turn_On_Location_Page = nullptr;

 protected:
  void describe(engine::FieldTable& f) override;
};

}  // namespace hilo::game
