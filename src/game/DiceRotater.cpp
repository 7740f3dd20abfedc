#include "game/DiceRotater.h"

#include "engine/Runtime.h"

namespace hilo::game {

void DiceRotater::start() {
  rb = object().get<engine::RigidBody>();
  if (!rb) return;
  auto& random = engine().random();
  // Whole degrees from -180 to 179: the upper end is exclusive.
  const int a = random.range(-180, 180);
  const int b = random.range(-180, 180);
  const int c = random.range(-180, 180);
  rb->setRotation(
      engine::Quat::euler(static_cast<float>(a), static_cast<float>(b), static_cast<float>(c)));
  const int d = random.range(-180, 180);
  const int e = random.range(-180, 180);
  const int f = random.range(-180, 180);
  rb->setAngularVelocity({static_cast<float>(d), static_cast<float>(e), static_cast<float>(f)});
  // The spin above is far past the cap; the physics brings it down to 40 rad/s.
  rb->maxAngularVelocity = 40;
  engine().setGravity({0, -270, 0});
}

}  // namespace hilo::game
