// Placeholder for a controller of a later feature: the scene holds it so that the controllers that
// call it find it; its calls do nothing yet.
#pragma once

#include "engine/Behaviour.h"

namespace hilo::game {

class BonusPageScript : public engine::Behaviour {
 public:
  HILO_BEHAVIOUR(BonusPageScript)
  void IncrementBonusPageCount() {}
  void ShowBonusRewardedVideoAdPage() {}
};

}  // namespace hilo::game
