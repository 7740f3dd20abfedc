#include "scenes/Scenes.h"

#include "home/HomeSceneScript.h"
#include "rewards/EarnMoreCoinsScript.h"
#include "scenes/Build.h"
#include "startup/StartSceneScript.h"

namespace hilo::scenes {

void registerScenes(engine::Engine& engine) {
  engine.registerScene(kStartScene, buildStartScene);
  engine.registerScene("HomeScene", buildHomeScene);
  engine.registerScene("GameScene", buildGameScene);
}

void buildStartScene(engine::Scene& s) {
  controller<game::StartSceneScript>(s, "StartSceneScript");
  page(s, nullptr, "Canvas", {0, 0, 1080, 1920, "HiLo", "canvas"});
}

void buildHomeScene(engine::Scene& s) {
  controller<game::HomeSceneScript>(s, "HomeSceneScript");
  controller<game::EarnMoreCoinsScript>(s, "EarnMoreCoinsScript");
  page(s, nullptr, "Canvas", {0, 0, 1080, 1920, "HiLo", "canvas"});
}

}  // namespace hilo::scenes
