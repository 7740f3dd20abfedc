// Scene content: every scene the game can load, by name.
#pragma once

#include "engine/Engine.h"

namespace hilo::scenes {

inline constexpr const char* kStartScene = "StartScene";

void registerScenes(engine::Engine& engine);

void buildStartScene(engine::Scene& scene);
void buildHomeScene(engine::Scene& scene);
void buildGameScene(engine::Scene& scene);
void buildAuthenticationScene(engine::Scene& scene);

// The die template of the game scene.
const engine::Prefab& dicePrefab();

}  // namespace hilo::scenes
