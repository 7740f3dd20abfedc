// Scene content of the timed rewards: the game scene's four countdown tiles and the home scene's
// earn-more-coins page, each with its configured durations.
#pragma once

#include "engine/Scene.h"

namespace hilo::scenes {

void buildCountdownRewards(engine::Scene& s, engine::GameObject* canvas);
void buildEarnMoreCoins(engine::Scene& s, engine::GameObject* canvas);

}  // namespace hilo::scenes
