// The player's coordinates that every payout request carries. No code writes them: they keep
// the values configured on the scene (0 when none is).
#pragma once

#include "engine/Behaviour.h"

namespace hilo::game {

class UserLocationScript : public engine::Behaviour {
 public:
  HILO_BEHAVIOUR(UserLocationScript)

  void UserLocationCheck() {}

  float latitude = 0;
  float longitude = 0;

 protected:
  void describe(engine::FieldTable& f) override;
};

}  // namespace hilo::game
