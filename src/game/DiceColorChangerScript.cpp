/*
 * Chooses a colour number for a die and paints the matching colour on its mesh. When the die
 * starts, the win count in the store decides whether the stored number is reused or a new one is
 * drawn and stored. The number then passes through randomColorNumber to the painting step. The
 * store is the only link from one die to the next.
 */
#include "game/DiceColorChangerScript.h"

#include <array>
#include <string>

#include "engine/Runtime.h"
#include "game/DiceColorChangeHandlerScript.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/Store.h"
#include "shared/StoreKeys.h"

namespace hilo::game {

namespace {

// Row order is part of the stored data: number 1 is the first row and 15 the last, so moving rows
// changes what a number already in the store means.
constexpr std::array<engine::Colour, DiceColorChangerScript::kColourCount> kColours{{
    {0.6090705f, 1, 0.2122642f, 1},
    {0.2891673f, 0.5754717f, 0, 1},
    {0.5620995f, 0.6132076f, 0, 1},
    {0.6981132f, 0.4697165f, 0, 1},
    {1, 0.2907458f, 0.2122642f, 1},
    {1, 0.3160377f, 0.5168099f, 1},
    {0.619078f, 0.3443396f, 1, 1},
    {0.3160377f, 0.3607862f, 1, 1},
    {0.2783019f, 0.3f, 1, 1},
    {0, 0.5243179f, 1, 1},
    {0, 0.6320754f, 0.492968f, 1},
    {0, 0.6603774f, 0.07320274f, 1},
    {0.75f, 0.75f, 0.75f, 1},
    {0.5f, 0.5f, 0.5f, 1},
    {0.35f, 0.35f, 0.35f, 1},
}};

}  // namespace

std::optional<engine::Colour> DiceColorChangerScript::colourOf(int number) {
  if (number < 1 || number > kColourCount) return std::nullopt;
  return kColours[static_cast<std::size_t>(number - 1)];
}

// The comparison is exact on all four channels, so it suits colours copied from the table; one
// that is off by a rounding error yields 0.
int DiceColorChangerScript::numberOf(const engine::Colour& colour) {
  for (int n = 1; n <= kColourCount; ++n)
    if (kColours[static_cast<std::size_t>(n - 1)] == colour) return n;
  return 0;
}

void DiceColorChangerScript::awake() {
  diceColorChangeHandlerScript = scene().findObjectOfType<DiceColorChangeHandlerScript>();
}

void DiceColorChangerScript::DiceColorChangerFunction() {
  auto& store = engine().services().store;
  const int count = store.getInt(keys::kDiceColourCount);
  diceColorChangeHandlerScript = scene().findObjectOfType<DiceColorChangeHandlerScript>();
  // Updates the handler's field without writing the store, where this count was just read. A
  // missing handler does not affect the colour choice.
  if (diceColorChangeHandlerScript) diceColorChangeHandlerScript->changeDiceColorCount = count;
  if (count != 0) {
    randomColorNumber = store.getInt(keys::kDiceColourNumber);
  } else {
    // The draw may give the previous colour again.
    randomColorNumber = engine().random().range(1, kColourCount + 1);
    // Stored for later dice to reuse. The draw is range(1, 16), whose upper end is excluded, so
    // the number is 1 to 15 and has a row in the table.
    store.setInt(keys::kDiceColourNumber, randomColorNumber);
  }
  DiceColorAppointerFunction();
}

void DiceColorChangerScript::DiceColorAppointerFunction() {
  const auto colour = colourOf(randomColorNumber);
  // A number outside the table, such as the field's initial 0, leaves the die's materials as they
  // are, with no log entry.
  if (!colour) return;
  auto* renderer = object().get<engine::MeshRenderer>();
  auto& log = engine().services().log;
  // The body is at index 1, so at least two materials are needed; a list of one is refused here
  // instead of being indexed past its end.
  if (!renderer || renderer->materials.size() <= kBodyMaterial) {
    log.warning("the die has no body material to colour");
    return;
  }
  renderer->materials[kBodyMaterial] = *colour;
  log.info("Random Number Is  " + std::to_string(randomColorNumber));
}

void DiceColorChangerScript::describe(engine::FieldTable& f) {
  HILO_FIELD(f, diceColorChangeHandlerScript);
  HILO_FIELD(f, randomColorNumber);
}

}  // namespace hilo::game
