// Re-orients its object at random every frame, so each throw starts from a fresh orientation.
#pragma once

#include "engine/Behaviour.h"

namespace hilo::game {

class SpawnRotate : public engine::Behaviour {
 public:
  HILO_BEHAVIOUR(SpawnRotate)
  void start() override { tr = &object(); }
  void update() override;

  engine::GameObject* tr = nullptr;

 protected:
  void describe(engine::FieldTable& f) override { HILO_FIELD(f, tr); }
};

}  // namespace hilo::game
