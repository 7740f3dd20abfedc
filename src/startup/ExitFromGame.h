// The one button of the exit scenes: quits the app.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Engine.h"

namespace hilo::game {

class ExitFromGameButton : public engine::Behaviour {
 public:
  void ExitFromGame() { engine().quit(); }

 protected:
  void describe(engine::FieldTable& f) override {
    f.handler("ExitFromGame", [this] { ExitFromGame(); });
  }
};

}  // namespace hilo::game
