// Placeholder for a controller of a later feature: the scene holds it so that the controllers that
// call it find it; its calls do nothing yet.
#pragma once

#include "engine/Behaviour.h"

namespace hilo::game {

class HourlyCheckInScript : public engine::Behaviour {
 public:
  HILO_BEHAVIOUR(HourlyCheckInScript)
  bool isHourlyCheckInButtonClicked = false;  // pending-video flag

 protected:
  void describe(engine::FieldTable& f) override {
    f.add("isHourlyCheckInButtonClicked", isHourlyCheckInButtonClicked);
  }
};

}  // namespace hilo::game
