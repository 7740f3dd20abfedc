// The pending-video flags: one on each feature that can start a rewarded video, telling the
// video's answer which feature asked for it. A feature claims the flag before it shows a video.
#pragma once

#include <initializer_list>

#include "engine/Behaviour.h"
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

// A feature that can start a rewarded video: it owns that feature's flag, and the dice controller
// hands it the video's events while the flag is set. The flag table finds owners by this type, so
// it never names the feature classes.
class PendingVideoOwner {
 public:
  virtual ~PendingVideoOwner() = default;
  virtual VideoFeature videoFeature() const = 0;
  virtual bool& pendingVideo() = 0;
  // The video this feature asked for: about to show, clicked, refused by validation, validated.
  virtual void rewardedVideoShowing() {}
  virtual void rewardedVideoClicked() {}
  virtual void rewardedVideoFailed() {}
  virtual void rewardedVideoCompleted() {}
};

// The first active controller of the scene that owns the feature's flag; null when none.
PendingVideoOwner* pendingVideoOwner(engine::Scene& scene, VideoFeature feature);

// The feature's flag in the scene; null when the scene holds no active controller of it.
bool* pendingVideoFlag(engine::Scene& scene, VideoFeature feature);

// Whether the feature's flag is set.
bool videoPending(engine::Scene& scene, VideoFeature feature);

// Clears every flag of the scene but those of `keep`.
void clearPendingVideos(engine::Scene& scene, std::initializer_list<VideoFeature> keep = {});

// Sets `feature`'s flag and clears all the others.
void claimPendingVideo(engine::Scene& scene, VideoFeature feature);

// Every feature with a flag, in the order the video's answer reaches them.
inline constexpr VideoFeature kVideoFeatures[] = {
    VideoFeature::Stamina,      VideoFeature::DailyCheckIn, VideoFeature::HourlyCheckIn,
    VideoFeature::VideoOffers1, VideoFeature::VideoOffers2, VideoFeature::BonusPage,
    VideoFeature::ClickyGame};

}  // namespace hilo::game
