// The pending-video flags of the game scene: one on each feature that can start a rewarded
// video. A feature sets its own flag and clears the others before it shows a video.
#pragma once

#include "engine/Scene.h"

namespace hilo::game {

enum class VideoFeature {
  None,
  Stamina,
  DailyCheckIn,
  HourlyCheckIn,
  VideoOffers1,
  VideoOffers2,
  BonusPage,
  ClickyGame
};

// Clears every flag of the scene's features but `keep`'s, and sets `keep`'s.
void claimPendingVideo(engine::Scene& scene, VideoFeature keep);

}  // namespace hilo::game
