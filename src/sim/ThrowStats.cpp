/*
 * Plays rounds in one SimApp and compares the face the controller read with the die's final
 * orientation. The tallies build up in a ThrowStats, from which chiSquare later judges the spread.
 */
#include "sim/ThrowStats.h"

#include "game/DiceController.h"
#include "scenes/Scenes.h"
#include "sim/SimApp.h"

namespace hilo::sim {

// With 60 read throws, 10 are expected per face; counts of 12, 8, 10, 10, 10, 10 give 0.4 + 0.4 =
// 0.8. No read throws gives 0 and avoids dividing by zero.
double ThrowStats::chiSquare() const {
  int read = 0;
  for (int f = 1; f <= 6; ++f) read += faces[static_cast<size_t>(f)];
  if (read == 0) return 0;
  const double expected = read / 6.0;
  double chi = 0;
  for (int f = 1; f <= 6; ++f) {
    const double d = faces[static_cast<size_t>(f)] - expected;
    chi += d * d / expected;
  }
  return chi;
}

// Rotates each marker by the die's orientation and keeps the face of the one with the greatest y.
int faceUp(float qx, float qy, float qz, float qw) {
  const engine::Quat q{qx, qy, qz, qw};
  int best = 0;
  float height = -2;
  for (const auto& m : scenes::diceMarkers()) {
    const float h = q.rotate(m.at).y;
    if (h > height) {
      height = h;
      best = game::DiceController::faceForTag(m.tag);
    }
  }
  return best;
}

ThrowStats throwDice(std::uint64_t seed, int throws) {
  ThrowStats stats;
  SimApp app;
  app.seed = seed;
  app.start("GameScene");
  app.wait(2.8);
  auto* dc = app.scene()->findObjectOfType<game::DiceController>();
  for (int i = 0; i < throws; ++i) {
    // Cleared so that a reading can only come from this throw's markers.
    dc->DiceDotCount = 0;
    dc->HiButton();
    app.wait(2.7);
    auto* die = app.scene()->findWithTag("Cube");
    const engine::Quat q = die->worldPose().rotation;
    auto* rb = die->get<engine::RigidBody>();
    const int read = dc->DiceDotCount;
    ++stats.throws;
    ++stats.faces[static_cast<size_t>(read)];
    // A throw without a reading counts in faces[0], not as a mismatch.
    if (read != 0 && read != faceUp(q.x, q.y, q.z, q.w)) ++stats.mismatched;
    if (rb->velocity().length() > 0.05f || rb->angularVelocity().length() > 0.05f)
      ++stats.unsettled;
    app.wait(0.1);
  }
  return stats;
}

}  // namespace hilo::sim
