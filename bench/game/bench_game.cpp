// The cost of one frame of the game scene, idle and while the die tumbles, next to the cost of the
// bare Bullet steps of the same world, so the runtime's own share shows.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "../BenchArgs.h"
#include "engine/Physics.h"
#include "game/DiceController.h"
#include "sim/SimApp.h"

namespace {

using hilo::sim::SimApp;

constexpr int kThrowFrames = 162;  // 2.7 s at 60 Hz
constexpr int kThrowSteps = 135;   // 2.7 s at 50 Hz

struct Game {
  SimApp app;
  hilo::game::DiceController* dc = nullptr;
  Game() {
    app.seed = 1;
    app.start("GameScene");
    app.wait(3);
    dc = app.scene()->findObjectOfType<hilo::game::DiceController>();
  }
  void press() {
    dc->HiButton();
    app.frames(1);  // the new die starts: spin and gravity set
  }
};

void GameFrameIdle(benchmark::State& state) {
  Game g;
  for (auto _ : state) g.app.frames(1);
}
BENCHMARK(GameFrameIdle);

void GameFrameThrowing(benchmark::State& state) {
  Game g;
  int n = 0;
  for (auto _ : state) {
    if (n++ % kThrowFrames == 0) {
      state.PauseTiming();
      g.press();
      state.ResumeTiming();
    }
    g.app.frames(1);
  }
}
BENCHMARK(GameFrameThrowing);

// One 50 Hz step of the scene's own Bullet world with nothing of the runtime around it.
void BareBulletStepThrowing(benchmark::State& state) {
  Game g;
  auto& world = g.app.scene()->physics().world();
  int n = 0;
  for (auto _ : state) {
    if (n++ % kThrowSteps == 0) {
      state.PauseTiming();
      g.press();
      state.ResumeTiming();
    }
    world.stepSimulation(0.02f, 0, 0.02f);
  }
}
BENCHMARK(BareBulletStepThrowing);

void BareBulletStepIdle(benchmark::State& state) {
  Game g;
  auto& world = g.app.scene()->physics().world();
  for (auto _ : state) world.stepSimulation(0.02f, 0, 0.02f);
}
BENCHMARK(BareBulletStepIdle);

}  // namespace

int main(int argc, char** argv) {
  hilo::bench::parseBenchmarkArgs(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
