// Seeded throws of the game scene's die on an in-memory store at fixed 60 Hz frames, built to wasm
// (web preset: hilo_throws_web, run under node) and natively, to compare faces and fairness:
//   throws [THROWS] [SEED]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/Engine.h"
#include "game/DiceController.h"
#include "platform/Services.h"
#include "scenes/Scenes.h"
#include "sim/MemoryStore.h"

using namespace hilo;

namespace {

bool digits(const char* s) {
  // Nine digits at most keep atoi in range: 999999999 still fits a 32-bit int.
  if (!*s || std::strlen(s) > 9) return false;
  for (; *s; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 3 || (argc > 1 && (!digits(argv[1]) || std::atoi(argv[1]) <= 0)) ||
      (argc > 2 && !digits(argv[2]))) {
    std::fprintf(stderr, "usage: throws [THROWS] [SEED]  (digits; THROWS above 0)\n");
    return 2;
  }
  const int throws = argc > 1 ? std::atoi(argv[1]) : 100;
  const unsigned long long seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 2026;
  sim::MemoryStore store;
  platform::Services services;
  services.store = &store;
  engine::Engine engine(services);
  scenes::registerScenes(engine);
  engine.random().seed(seed);
  engine.loadSceneNow("GameScene");
  engine.runStarts();
  auto wait = [&](double s) {
    // Runs whole frames of 1/60 s; the 1e-6 keeps a product that rounds to just below a whole
    // number from losing a frame. 2.7 s gives 162 frames, 0.1 s gives 6.
    for (int i = 0; i < static_cast<int>(s * 60 + 1e-6); ++i) engine.frame(1.0 / 60);
  };
  wait(2.8);
  auto* dc = engine.scene()->findObjectOfType<game::DiceController>();
  int faces[7] = {};
  std::printf("faces");
  for (int i = 0; i < throws; ++i) {
    // Clearing the face first keeps the last throw's result from being counted again: a throw that
    // has set no face after 2.7 s goes to faces[0].
    dc->DiceDotCount = 0;
    dc->HiButton();
    wait(2.7);
    ++faces[dc->DiceDotCount];
    if (i < 40) std::printf(" %d", dc->DiceDotCount);
    wait(0.1);
  }
  std::printf("\ntally");
  for (int f = 0; f <= 6; ++f) std::printf(" %d", faces[f]);
  double chi = 0, n = 0;
  for (int f = 1; f <= 6; ++f) n += faces[f];
  // Pearson's chi-square against a fair die, with n / 6 expected per face and faces[0] left out of
  // n. In 60 counted throws a face seen 13 times adds (13 - 10)^2 / 10 = 0.9.
  for (int f = 1; f <= 6; ++f) chi += (faces[f] - n / 6) * (faces[f] - n / 6) / (n / 6);
  std::printf("\nchi-square %.2f\n", chi);
  engine.unloadScene();
}
