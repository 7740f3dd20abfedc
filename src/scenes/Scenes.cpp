#include "scenes/Scenes.h"

#include "scenes/Build.h"
#include "startup/StartSceneScript.h"

namespace hilo::scenes {

void registerScenes(engine::Engine& engine) {
  engine.registerScene(kStartScene, buildStartScene);
  engine.registerScene("HomeScene", buildHomeScene);
  engine.registerScene("GameScene", buildGameScene);
  engine.registerScene("AuthenticationScene", buildAuthenticationScene);
}

void buildStartScene(engine::Scene& s) {
  controller<game::StartSceneScript>(s, "StartSceneScript");
  page(s, nullptr, "Canvas", {0, 0, 1080, 1920, "HiLo", "canvas"});
}

}  // namespace hilo::scenes
