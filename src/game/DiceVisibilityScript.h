// Hides or shows the current die while a page covers the table; physics goes on either way.
#pragma once

#include "engine/Behaviour.h"

namespace hilo::game {

class DiceVisibilityScript : public engine::Behaviour {
 public:
  HILO_BEHAVIOUR(DiceVisibilityScript)
  void DiceInvisible() { setVisible(false); }
  void DiceVisible() { setVisible(true); }

 protected:
  void describe(engine::FieldTable& f) override {
    HILO_HANDLER(f, DiceInvisible);
    HILO_HANDLER(f, DiceVisible);
  }

 private:
  void setVisible(bool visible);
};

}  // namespace hilo::game
