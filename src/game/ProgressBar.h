// A percentage bar: advances at `speed` percent a second while on, shows the percentage on a fill
// image and as text. It stops once at 100 or more; the step that crosses 100 is kept as it is.
#pragma once

#include "engine/Behaviour.h"

namespace hilo::game {

class ProgressBar : public engine::Behaviour {
 public:
  HILO_BEHAVIOUR(ProgressBar)

  void update() override;

  // All configured on the scene object.
  engine::GameObject* loadingBar = nullptr;   // carries the fill image
  engine::GameObject* textPercent = nullptr;  // carries the text
  bool isOn = false;
  float currentPercent = 0;
  int speed = 0;  // percent per second

 protected:
  void describe(engine::FieldTable& f) override;
};

}  // namespace hilo::game
