// The pending-video flags: one on each feature that can start a rewarded video, telling the
// video's answer which feature asked for it. A feature claims the flag before it shows a video.
#pragma once

#include <initializer_list>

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

// The feature's flag in the scene; null when the scene holds no active controller of it.
bool* pendingVideoFlag(engine::Scene& scene, VideoFeature feature);

// Whether the feature's flag is set.
bool videoPending(engine::Scene& scene, VideoFeature feature);

// Clears every flag of the scene but those of `keep`.
void clearPendingVideos(engine::Scene& scene, std::initializer_list<VideoFeature> keep = {});

// Sets `feature`'s flag and clears all the others.
void claimPendingVideo(engine::Scene& scene, VideoFeature feature);

}  // namespace hilo::game
