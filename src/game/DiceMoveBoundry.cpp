#include "game/DiceMoveBoundry.h"

#include <algorithm>

namespace hilo::game {

void DiceMoveBoundry::fixedUpdate() {
  auto* body = object().get<engine::RigidBody>();
  if (!body) return;
  const engine::Vec3 p = body->position();
  const engine::Vec3 clamped{std::clamp(p.x, xMin, xMax), std::clamp(p.y, yMin, yMax),
                             std::clamp(p.z, zMin, zMax)};
  // Only the position is set; the velocity is left as the physics made it.
  if (!(clamped == p)) body->setPosition(clamped);
}

void DiceMoveBoundry::describe(engine::FieldTable& f) {
  f.add("rb", rb);
  f.add("xMin", xMin);
  f.add("xMax", xMax);
  f.add("yMin", yMin);
  f.add("yMax", yMax);
  f.add("zMin", zMin);
  f.add("zMax", zMax);
}

}  // namespace hilo::game
