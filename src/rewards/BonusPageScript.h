// The game scene's bonus offer: every throw fills an indicator; a full one and enough coins let a
// win open the bonus page. The bonus is granted when the player comes back from the ad having
// watched it, tapped it, stayed away 75 s and installed exactly one new app.
#pragma once

#include <optional>
#include "engine/Behaviour.h"
#include "engine/Ref.h"

#include "game/PendingVideoFlags.h"
#include "platform/Clock.h"
#include "shared/DiceHub.h"
#include "shared/TimeAway.h"

namespace hilo::game {

class DiceController;
class DiceVisibilityScript;
class DailyCheckInScript;
class HourlyCheckInScript;
class VideoOffers1Script;
class VideoOffers2Script;

class BonusPageScript : public engine::Behaviour,
                        public PendingVideoOwner,
                        public shared::RoundFollower {
 public:
  HILO_BEHAVIOUR(BonusPageScript)

  static constexpr int kBonusCoins = 100;
  static constexpr double kSecondsAwayNeeded = 75;

  void awake() override;
  void start() override;
  void onApplicationPause(bool paused) override;
  void onApplicationFocus(bool focused) override;

  // Called by the round: on every throw, and after every one-coin credit of a win.
  void IncrementBonusPageCount();
  void ShowBonusRewardedVideoAdPage();
  void diceThrown() override { IncrementBonusPageCount(); }
  void coinCredited() override { ShowBonusRewardedVideoAdPage(); }

  // The bonus video: the return checks look at what the player did while it was up.
  VideoFeature videoFeature() const override { return VideoFeature::BonusPage; }
  bool& pendingVideo() override { return isBonusRewardedVideoAdButtonClicked; }
  void rewardedVideoShowing() override { isPlayerWatchingBonusRewardedVideoAd = true; }
  void rewardedVideoClicked() override { isPlayerClickedBonusRewardedVideoAd = true; }
  void rewardedVideoFailed() override;

  // Button handlers.
  void WatchBonusRewardedVideoAdButton();
  void ShowBonusCancelPageButton();
  void YesCancelBonusRewardedVideoAdPageButton();
  void NoHideBonusCancelPageButton();
  void HideFailedToCompleteBonusStepsPageButton();
  void OpenBonusPageShowingIndicatorInfoImageButton();
  // Grants the bonus without any of the return checks: no scene button may be bound to it.
  void AfterClickingBonusRewardedVideoAdFunction();

  // Scene wiring and state, in declaration order.
  DiceVisibilityScript* diceVisibilityScript = nullptr;
  DailyCheckInScript* dailyCheckInScript = nullptr;
  HourlyCheckInScript* hourlyCheckInScript = nullptr;
  VideoOffers1Script* videoOffers1Script = nullptr;
  VideoOffers2Script* videoOffers2Script = nullptr;
  engine::Ref<PendingVideoOwner> clickyGameScript;
  engine::Button* Watch_Bonus_Rewarded_Video_Ad_Button = nullptr;
  engine::Button* Close_Bonus_Rewarded_Video_Ad_PageButton = nullptr;
  engine::GameObject* Bonus_Page_Showing_Indicator_Info_Image = nullptr;
  engine::GameObject* Bonus_Rewarded_Video_Ad_page = nullptr;
  engine::GameObject* Failed_To_Complete_Bonus_Steps_Page = nullptr;
  engine::GameObject* Please_Wait_Page = nullptr;
  engine::GameObject* Bonus_Cancel_Page = nullptr;
  DiceController* diceController = nullptr;
  int Show_RVA_Bonus_Page = 0;  // configured: throws that fill the indicator
  int Show_RVA_Bonus_Page_When_User_Have_More_Than_That_Coins = 0;  // configured
  bool isBonusRewardedVideoAdButtonClicked = false;                 // pending-video flag
  bool isPlayerWatchingBonusRewardedVideoAd = false;
  bool isPlayerClickedBonusRewardedVideoAd = false;
  engine::Image* BonusPageShowingIndicatorFillBarImage = nullptr;
  int bonusPageCount = 0;
  int ifUserSkipBonusPageWhenUserHaveMoreThanThatCoinsCoint = 0;
  std::optional<platform::TimePoint> lastMinimize;  // none: not paused since the video
  double minimizedSeconds = 0;
  int totalNumberOfAppsAreInstalledInPlayerDeviceBeforePause = 0;
  int totalNumberOfAppsAreInstalledInPlayerDeviceAfterFocus = 0;

 protected:
  void describe(engine::FieldTable& f) override;

 private:
  void RefreshBonusPageIndicator();
  void SaveBonusPageCount(int count);
  void OpenBonusPage();
  int installedAppCount() const;
  engine::Task IndicatorRefreshWaitOnStart();
  engine::Task CheckBonusStepsOnReturn();
  engine::Task AfterClickingBonusRewardedVideoAd();
  void IncrementBonusCoinsVirtualCurrency();

  shared::TimeAway away_{isBonusRewardedVideoAdButtonClicked, lastMinimize, minimizedSeconds};
};

}  // namespace hilo::game
