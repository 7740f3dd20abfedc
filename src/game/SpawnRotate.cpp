/*
 * Pins its object at one fixed point and gives it new random whole-degree angles, -180 to 179 on
 * each axis, at every update once start has set tr.
 */
#include "game/SpawnRotate.h"

#include "engine/Runtime.h"

namespace hilo::game {

void SpawnRotate::update() {
  if (!tr) return;
  auto& random = engine().random();
  const int a = random.range(-180, 180);
  const int b = random.range(-180, 180);
  const int c = random.range(-180, 180);
  tr->setWorldPosition({50, 4, 4});
  tr->setWorldRotation(
      engine::Quat::euler(static_cast<float>(a), static_cast<float>(b), static_cast<float>(c)));
}

}  // namespace hilo::game
