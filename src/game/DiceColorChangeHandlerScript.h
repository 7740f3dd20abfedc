// Counts the wins since the last loss for the die's colour: every new die keeps the colour of the
// one before while the count is not 0, and draws a new one when it is. The count reaches new dice
// through the store; every visit starts at 0, so its opening die draws a colour.
#pragma once

#include "engine/Behaviour.h"

namespace hilo::game {

class DiceColorChangeHandlerScript : public engine::Behaviour {
 public:
  HILO_BEHAVIOUR(DiceColorChangeHandlerScript)

  void start() override;

  // The last step of a won / a lost round.
  void DontChangeDiceColorWhenPlayerWinTheGameCountFunction();
  void ChangeDiceColorWhenPlayerLooseTheGameCountFunction();

  int changeDiceColorCount = 0;

 protected:
  void describe(engine::FieldTable& f) override;

 private:
  engine::Task StartFunction();
  void setCount(int count);
};

}  // namespace hilo::game
