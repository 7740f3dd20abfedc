#include "game/PendingVideoFlags.h"

#include <algorithm>
#include <array>

#include "game/DiceController.h"
#include "home/ClickyGameScript.h"
#include "rewards/BonusPageScript.h"
#include "rewards/DailyCheckInScript.h"
#include "rewards/HourlyCheckInScript.h"
#include "rewards/VideoOffers1Script.h"
#include "rewards/VideoOffers2Script.h"

namespace hilo::game {

namespace {

template <class T, bool T::*Flag>
bool* flagOf(engine::Scene& scene) {
  auto* c = scene.findObjectOfType<T>();
  return c ? &(c->*Flag) : nullptr;
}

struct Entry {
  VideoFeature feature;
  bool* (*flag)(engine::Scene&);
};

// Every pending-video flag, the one list of them.
constexpr std::array kFlags{
    Entry{VideoFeature::Stamina, flagOf<DiceController, &DiceController::isPlayAdsButtonClicked>},
    Entry{VideoFeature::DailyCheckIn,
          flagOf<DailyCheckInScript, &DailyCheckInScript::isDailyCheckInButtonClicked>},
    Entry{VideoFeature::HourlyCheckIn,
          flagOf<HourlyCheckInScript, &HourlyCheckInScript::isHourlyCheckInButtonClicked>},
    Entry{VideoFeature::VideoOffers1,
          flagOf<VideoOffers1Script, &VideoOffers1Script::isVideoOffers1ButtonClicked>},
    Entry{VideoFeature::VideoOffers2,
          flagOf<VideoOffers2Script, &VideoOffers2Script::isVideoOffers2ButtonClicked>},
    Entry{VideoFeature::BonusPage,
          flagOf<BonusPageScript, &BonusPageScript::isBonusRewardedVideoAdButtonClicked>},
    Entry{VideoFeature::ClickyGame,
          flagOf<ClickyGameScript, &ClickyGameScript::isWatchAdForStartClickyGameButtonClicked>},
};

}  // namespace

bool* pendingVideoFlag(engine::Scene& scene, VideoFeature feature) {
  for (const auto& e : kFlags)
    if (e.feature == feature) return e.flag(scene);
  return nullptr;
}

bool videoPending(engine::Scene& scene, VideoFeature feature) {
  const bool* flag = pendingVideoFlag(scene, feature);
  return flag && *flag;
}

void clearPendingVideos(engine::Scene& scene, std::initializer_list<VideoFeature> keep) {
  for (const auto& e : kFlags) {
    if (std::find(keep.begin(), keep.end(), e.feature) != keep.end()) continue;
    if (bool* flag = e.flag(scene)) *flag = false;
  }
}

void claimPendingVideo(engine::Scene& scene, VideoFeature feature) {
  clearPendingVideos(scene, {feature});
  if (bool* flag = pendingVideoFlag(scene, feature)) *flag = true;
}

}  // namespace hilo::game
