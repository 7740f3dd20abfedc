/*
 * Destroys its own object on awake when the scene holds two or more objects with the table's tag;
 * a lone one stays.
 */
#include "game/VantoroTable_DontDestroyScript.h"

#include "engine/Scene.h"

namespace hilo::game {

void VantoroTable_DontDestroyScript::awake() {
  if (scene().findAllWithTag("VantoroTable").size() >= 2) scene().destroy(object());
}

}  // namespace hilo::game
