#include "startup/UserLocationScript.h"

namespace hilo::game {

void UserLocationScript::describe(engine::FieldTable& f) {
  f.add("latitude", latitude);
  f.add("longitude", longitude);
}

}  // namespace hilo::game
