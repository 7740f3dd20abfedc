// The one button of the exit scenes: quits the app.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Runtime.h"

namespace hilo::game {

class ExitFromGameButton : public engine::Behaviour {
 public:
  void ExitFromGame() { engine().quit(); }

 protected:
  void describe(engine::FieldTable& f) override { HILO_HANDLER(f, ExitFromGame); }
};

}  // namespace hilo::game
