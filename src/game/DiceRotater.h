// Gives a freshly spawned die a random orientation and spin, and sets the world's strong gravity.
#pragma once

#include "engine/Behaviour.h"

namespace hilo::game {

class DiceRotater : public engine::Behaviour {
 public:
  HILO_BEHAVIOUR(DiceRotater)
  void start() override;

  engine::RigidBody* rb = nullptr;

 protected:
  void describe(engine::FieldTable& f) override { HILO_FIELD(f, rb); }
};

}  // namespace hilo::game
