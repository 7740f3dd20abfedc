// The game scene's short help page over the table: the die hides while it is open.
#pragma once

#include "engine/Behaviour.h"

namespace hilo::game {

class DiceVisibilityScript;

class InstantHelpScript : public engine::Behaviour {
 public:
  HILO_BEHAVIOUR(InstantHelpScript)

  void start() override;

  void OpenInstantHelpPageButton();
  void CloseInstantHelpPageButton();

  DiceVisibilityScript* diceVisibilityScript = nullptr;
  engine::GameObject* Instant_Help_Page = nullptr;

 protected:
  void describe(engine::FieldTable& f) override;
};

}  // namespace hilo::game
