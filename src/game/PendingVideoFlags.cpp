#include "game/PendingVideoFlags.h"

#include "game/DiceController.h"
#include "home/ClickyGameScript.h"
#include "rewards/BonusPageScript.h"
#include "rewards/DailyCheckInScript.h"
#include "rewards/HourlyCheckInScript.h"
#include "rewards/VideoOffers1Script.h"
#include "rewards/VideoOffers2Script.h"

namespace hilo::game {

namespace {
template <class T>
void set(engine::Scene& scene, bool T::*flag, bool on) {
  if (auto* c = scene.findObjectOfType<T>()) c->*flag = on;
}
}  // namespace

void claimPendingVideo(engine::Scene& scene, VideoFeature keep) {
  using F = VideoFeature;
  set(scene, &DiceController::isPlayAdsButtonClicked, keep == F::Stamina);
  set(scene, &DailyCheckInScript::isDailyCheckInButtonClicked, keep == F::DailyCheckIn);
  set(scene, &HourlyCheckInScript::isHourlyCheckInButtonClicked, keep == F::HourlyCheckIn);
  set(scene, &VideoOffers1Script::isVideoOffers1ButtonClicked, keep == F::VideoOffers1);
  set(scene, &VideoOffers2Script::isVideoOffers2ButtonClicked, keep == F::VideoOffers2);
  set(scene, &BonusPageScript::isBonusRewardedVideoAdButtonClicked, keep == F::BonusPage);
  set(scene, &ClickyGameScript::isWatchAdForStartClickyGameButtonClicked, keep == F::ClickyGame);
}

}  // namespace hilo::game
