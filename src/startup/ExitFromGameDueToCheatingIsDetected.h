// The exit button of the cheating-detected scene.
#pragma once

#include "startup/ExitFromGame.h"

namespace hilo::game {

class ExitFromGameDueToCheatingIsDetected : public ExitFromGameButton {
 public:
  HILO_BEHAVIOUR(ExitFromGameDueToCheatingIsDetected)
};

}  // namespace hilo::game
