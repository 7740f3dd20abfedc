// Placeholder for a controller of a later feature: the scene holds it so that the controllers that
// call it find it; its calls do nothing yet.
#pragma once

#include "engine/Behaviour.h"

namespace hilo::game {

class BonusPageScript : public engine::Behaviour {
 public:
  HILO_BEHAVIOUR(BonusPageScript)
  void IncrementBonusPageCount() {}
  void ShowBonusRewardedVideoAdPage() {}
  bool isBonusRewardedVideoAdButtonClicked = false;  // pending-video flag
  bool isPlayerWatchingBonusRewardedVideoAd = false;
  bool isPlayerClickedBonusRewardedVideoAd = false;
  engine::GameObject* Failed_To_Complete_Bonus_Steps_Page = nullptr;

 protected:
  void describe(engine::FieldTable& f) override {
    f.add("isBonusRewardedVideoAdButtonClicked", isBonusRewardedVideoAdButtonClicked);
    f.add("isPlayerWatchingBonusRewardedVideoAd", isPlayerWatchingBonusRewardedVideoAd);
    f.add("isPlayerClickedBonusRewardedVideoAd", isPlayerClickedBonusRewardedVideoAd);
    f.add("Failed_To_Complete_Bonus_Steps_Page", Failed_To_Complete_Bonus_Steps_Page);
  }
};

}  // namespace hilo::game
