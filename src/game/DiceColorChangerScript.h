// On the die template: when a die starts it keeps the previous die's colour, or draws one of
// fifteen after a lost round and at a visit's first die, and tints the die's body with it.
#pragma once

#include <optional>

#include "engine/Behaviour.h"
#include "engine/Widgets.h"

namespace hilo::game {

class DiceColorChangeHandlerScript;

class DiceColorChangerScript : public engine::Behaviour {
 public:
  HILO_BEHAVIOUR(DiceColorChangerScript)

  static constexpr int kColourCount = 15;
  // The body colour of a colour number, 1..15; empty for any other number.
  static std::optional<engine::Colour> colourOf(int number);
  // The colour number of a body colour; 0 when it is none of the table's.
  static int numberOf(const engine::Colour& colour);
  // The renderer's material that the colour tints: the model's second, its body.
  static constexpr std::size_t kBodyMaterial = 1;

  void awake() override;
  void start() override { DiceColorChangerFunction(); }

  DiceColorChangeHandlerScript* diceColorChangeHandlerScript = nullptr;
  int randomColorNumber = 0;

 protected:
  void describe(engine::FieldTable& f) override;

 private:
  void DiceColorChangerFunction();
  void DiceColorAppointerFunction();
};

}  // namespace hilo::game
