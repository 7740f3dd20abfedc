#include "game/DiceVisibilityScript.h"

#include "engine/Scene.h"

namespace hilo::game {

void DiceVisibilityScript::setVisible(bool visible) {
  // Callers only ask while a die exists; without one there is nothing to hide.
  auto* die = scene().findWithTag("Cube");
  if (!die) return;
  if (auto* renderer = die->get<engine::MeshRenderer>()) renderer->enabled = visible;
}

}  // namespace hilo::game
