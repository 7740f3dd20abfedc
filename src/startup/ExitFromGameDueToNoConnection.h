// The exit button of the no-connection scene.
#pragma once

#include "startup/ExitFromGame.h"

namespace hilo::game {

class ExitFromGameDueToNoConnection : public ExitFromGameButton {
 public:
  HILO_BEHAVIOUR(ExitFromGameDueToNoConnection)
};

}  // namespace hilo::game
