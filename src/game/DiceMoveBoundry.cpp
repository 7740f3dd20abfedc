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
  HILO_FIELD(f, rb);
  HILO_FIELD(f, xMin);
  HILO_FIELD(f, xMax);
  HILO_FIELD(f, yMin);
  HILO_FIELD(f, yMax);
  HILO_FIELD(f, zMin);
  HILO_FIELD(f, zMax);
}

}  // namespace hilo::game
