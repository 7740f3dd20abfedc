// Placeholder for a controller of a later feature: the scene holds it so that the controllers that
// call it find it; its calls do nothing yet.
#pragma once

#include "engine/Behaviour.h"

namespace hilo::game {

class DailyCheckInScript : public engine::Behaviour {
 public:
  HILO_BEHAVIOUR(DailyCheckInScript)
  bool isDailyCheckInButtonClicked = false;  // pending-video flag; never set

 protected:
  void describe(engine::FieldTable& f) override {
    f.add("isDailyCheckInButtonClicked", isDailyCheckInButtonClicked);
  }
};

}  // namespace hilo::game
