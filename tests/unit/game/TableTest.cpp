// The table removes itself when a second one is in its scene.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "game/VantoroTable_DontDestroyScript.h"

namespace hilo::game {
namespace {

size_t tablesAfterLoad(int copies) {
  engine::Engine engine;
  engine.registerScene("S", [copies](engine::Scene& s) {
    for (int i = 0; i < copies; ++i) {
      auto& table = s.create("VantoroTable");
      table.setTag("VantoroTable");
      table.add<VantoroTable_DontDestroyScript>();
    }
  });
  engine.loadSceneNow("S");
  engine.frame(1.0 / 60);
  return engine.scene()->findAllWithTag("VantoroTable").size();
}

TEST(Table, ASingleTableStays) {
  EXPECT_EQ(tablesAfterLoad(1), 1u);
}

TEST(Table, EveryCopyThatSeesAnotherRemovesItself) {
  // Each copy counts two at its load, so each goes: a scene is meant to hold one.
  EXPECT_EQ(tablesAfterLoad(2), 0u);
}

}  // namespace
}  // namespace hilo::game
