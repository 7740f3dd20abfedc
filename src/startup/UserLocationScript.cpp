/*
 * Registers the two coordinates as fields the scene can configure.
 */
#include "startup/UserLocationScript.h"

namespace hilo::game {

void UserLocationScript::describe(engine::FieldTable& f) {
  HILO_FIELD(f, latitude);
  HILO_FIELD(f, longitude);
}

}  // namespace hilo::game
