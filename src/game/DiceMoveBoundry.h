// Keeps the die inside an axis-aligned box by putting it back on the nearest bound every step.
#pragma once

#include "engine/Behaviour.h"

namespace hilo::game {

class DiceMoveBoundry : public engine::Behaviour {
 public:
  HILO_BEHAVIOUR(DiceMoveBoundry)
  void start() override { rb = object().get<engine::RigidBody>(); }
  void fixedUpdate() override;

  engine::RigidBody* rb = nullptr;
  float xMin = 0, xMax = 0, yMin = 0, yMax = 0, zMin = 0, zMax = 0;

 protected:
  void describe(engine::FieldTable& f) override;
};

}  // namespace hilo::game
