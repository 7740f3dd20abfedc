// Placeholder for a controller of a later feature: the scene holds it so that the controllers that
// call it find it; its calls do nothing yet.
#pragma once

#include "engine/Behaviour.h"

namespace hilo::game {

class VideoOffers2Script : public engine::Behaviour {
 public:
  HILO_BEHAVIOUR(VideoOffers2Script)
  bool isVideoOffers2ButtonClicked = false;  // pending-video flag
  void IncrementCoinVirtualCurrency() {}
  engine::Task CheckTime() { co_return; }

 protected:
  void describe(engine::FieldTable& f) override {
    f.add("isVideoOffers2ButtonClicked", isVideoOffers2ButtonClicked);
  }
};

}  // namespace hilo::game
