/*
 * Changes the win count through setCount(), which writes the field and the store together so they
 * agree. A task begun in start() sets 0 and, a second later, 1; the two round handlers then add
 * one or go back to 0.
 */
#include "game/DiceColorChangeHandlerScript.h"

#include "engine/Runtime.h"
#include "platform/Services.h"
#include "platform/Store.h"
#include "shared/StoreKeys.h"

namespace hilo::game {

void DiceColorChangeHandlerScript::start() {
  startTask("StartFunction", StartFunction());
}

engine::Task DiceColorChangeHandlerScript::StartFunction() {
  // The opening die starts while the count is 0 and draws; the first round's die keeps it.
  setCount(0);
  co_await engine::seconds(1);
  setCount(1);
}

void DiceColorChangeHandlerScript::DontChangeDiceColorWhenPlayerWinTheGameCountFunction() {
  // From the opening 1, two wins give 2 and 3; a loss gives 0, and the next win 1.
  setCount(changeDiceColorCount + 1);
}

void DiceColorChangeHandlerScript::ChangeDiceColorWhenPlayerLooseTheGameCountFunction() {
  setCount(0);
}

void DiceColorChangeHandlerScript::setCount(int count) {
  changeDiceColorCount = count;
  engine().services().store.setInt(keys::kDiceColourCount, count);
}

void DiceColorChangeHandlerScript::describe(engine::FieldTable& f) {
  HILO_FIELD(f, changeDiceColorCount);
  HILO_HANDLER(f, DontChangeDiceColorWhenPlayerWinTheGameCountFunction);
  HILO_HANDLER(f, ChangeDiceColorWhenPlayerLooseTheGameCountFunction);
}

}  // namespace hilo::game
