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
  if (diceVisibilityScript) diceVisibilityScript->DiceVisible();
  setShown(Instant_Help_Page, false);
}

void InstantHelpScript::describe(engine::FieldTable& f) {
  f.add("diceVisibilityScript", diceVisibilityScript);
  f.add("Instant_Help_Page", Instant_Help_Page);
  f.handler("OpenInstantHelpPageButton", [this] { OpenInstantHelpPageButton(); });
  f.handler("CloseInstantHelpPageButton", [this] { CloseInstantHelpPageButton(); });
}

}  // namespace hilo::game
