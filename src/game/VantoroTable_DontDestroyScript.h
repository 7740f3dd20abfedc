// Removes a second copy of the table when a scene brings one along.
#pragma once

#include "engine/Behaviour.h"

namespace hilo::game {

class VantoroTable_DontDestroyScript : public engine::Behaviour {
 public:
  HILO_BEHAVIOUR(VantoroTable_DontDestroyScript)
  void awake() override;
};

}  // namespace hilo::game
