/*
 * Opens and closes one help page, hiding the die while the page is up and keeping the visibility
 * script found on opening so that closing can show the die again.
 */
#include "game/InstantHelpScript.h"

#include "engine/Scene.h"
#include "game/DiceVisibilityScript.h"
#include "shared/Widgets.h"

namespace hilo::game {

using shared::setShown;

void InstantHelpScript::start() {
  setShown(Instant_Help_Page, false);
}

void InstantHelpScript::OpenInstantHelpPageButton() {
  diceVisibilityScript = scene().findObjectOfType<DiceVisibilityScript>();
  if (diceVisibilityScript) diceVisibilityScript->DiceInvisible();
  setShown(Instant_Help_Page, true);
}

void InstantHelpScript::CloseInstantHelpPageButton() {
  // The pointer comes from the last opening; if none was found then, the page is still hidden
  // below.
  if (diceVisibilityScript) diceVisibilityScript->DiceVisible();
  setShown(Instant_Help_Page, false);
}

void InstantHelpScript::describe(engine::FieldTable& f) {
  HILO_FIELD(f, diceVisibilityScript);
  HILO_FIELD(f, Instant_Help_Page);
  HILO_HANDLER(f, OpenInstantHelpPageButton);
  HILO_HANDLER(f, CloseInstantHelpPageButton);
}

}  // namespace hilo::game
