// The exit button of the rooted-device scene.
#pragma once

#include "startup/ExitFromGame.h"

namespace hilo::game {

class ExitFromGameDueToDeviceIsRooted : public ExitFromGameButton {
 public:
  HILO_BEHAVIOUR(ExitFromGameDueToDeviceIsRooted)
};

}  // namespace hilo::game
