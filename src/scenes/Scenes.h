// Scene content: every scene the game can load, by name.
#pragma once

#include <span>

#include "engine/Engine.h"
#include "startup/Connectivity.h"

namespace hilo::scenes {

inline constexpr const char* kStartScene = "StartScene";
// The app's root: a host's back press there leaves the app.
inline constexpr const char* kRootScene = game::kHomeScene;

void registerScenes(engine::Engine& engine);

void buildStartScene(engine::Scene& scene);
void buildHomeScene(engine::Scene& scene);
void buildGameScene(engine::Scene& scene);
void buildAuthenticationScene(engine::Scene& scene);
void buildHelpScene(engine::Scene& scene);
void buildPayoutScene(engine::Scene& scene);

// The die template of the game scene.
const engine::Prefab& dicePrefab();

// Where the die's side markers sit on the model, each with the tag the face map reads.
struct DiceMarker {
  const char* tag;
  engine::Vec3 at;
};
std::span<const DiceMarker> diceMarkers();

}  // namespace hilo::scenes
