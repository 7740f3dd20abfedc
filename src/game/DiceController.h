// The game scene's hub, one class in a file per feature: the round with the face reading, the
// statistics, the consecutive-win dots and the sounds (DiceControllerRound.cpp), the balances
// (DiceControllerBalances.cpp), the ads and the rewarded video's answer (DiceControllerAds.cpp),
// the stamina reward pages (DiceControllerStaminaPages.cpp), the rating prompts
// (DiceControllerRating.cpp), the exit page, home and help (DiceControllerPages.cpp); the wiring,
// the start and the field table in DiceController.cpp. It names no side feature: it tells them
// through the interfaces of shared/DiceHub.h and game/PendingVideoFlags.h.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "game/PendingVideoFlags.h"
#include "platform/Ads.h"
#include "platform/Clock.h"
#include "shared/BalanceChange.h"
#include "shared/DiceHub.h"
#include "shared/TimeAway.h"

namespace hilo::game {

class DiceColorChangeHandlerScript;
class InstantHelpScript;
class DiceVisibilityScript;

class DiceController : public engine::Behaviour,
                       public platform::AdListener,
                       public PendingVideoOwner,
                       public shared::StatisticsOwner,
                       public shared::BalanceShower {
 public:
  HILO_BEHAVIOUR(DiceController)

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void start() override;
  void update() override;
  void onTriggerEnter(const engine::Contact& other) override;
  void onCollisionEnter(const engine::Contact& other) override;
  void onApplicationPause(bool paused) override;
  void onApplicationFocus(bool focused) override;

  // Button handlers.
  void HiButton() { playRound(Bet::Hi); }
  void LoButton() { playRound(Bet::Lo); }
  void CloseRoundLosePopupBoard();
  void DeleteStatisticsButton();

  // Operations other controllers call.
  void LoadGameData() override;
  void SaveGameData();
  void PlayCoinWinSound() { playOnce(Coin_Win_Sound); }
  void PlayStaminaLoseSound() { playOnce(Stamina_Lose_Sound); }
  void PlayCelebrationSound() { playOnce(Celebration_Sound); }
  void PlayReceivedStaminaSound() { playOnce(Received_Stamina_Sound); }
  void DisplayWinShowTextBackground();
  void HideWinShowTextBackground();

  // Balances and the stamina reward pages.
  void OpenStaminaRewardPageButton();
  void CloseStaminaRewardPageButton();
  void ClaimStaminaButton();
  void CloseStaminaRewardFailedPageOkButton();
  void RetrieveUserGamePointsDataFromPlayDatabaseOnStart();
  // A balance a change returned with nobody left to answer (a change kept through an outage).
  void balanceDelivered(std::string_view code, int balance) override;
  // A completed stamina video: credits 5..15 stamina and opens the claim page.
  void GiveStaminaReward();

  // Ads: preloading, the stamina video, the two interstitial rules and the ad events.
  void LoadAds();
  void PlayAdsButton();
  void InterstitialAdShowing();
  void ShowInterstitialAdsOnTransition();
  void GetInitialSystemTimeInSecondsForShowingInterstitialAdsWhenUserLooseTheRound();
  void OnAdConfigLoaded() override {}
  void OnAdConfigFailToLoad() override {}
  void OnRewardVideoValidated(const platform::AdEvent& e, bool valid) override;
  void OnAdAvailable(const platform::AdEvent& e) override;
  void OnAdNotAvailable(const platform::AdEvent& e) override;
  void OnAdWillDisplay(const platform::AdEvent& e) override;
  void OnAdDidDisplay(const platform::AdEvent&) override {}
  void OnAdClicked(const platform::AdEvent& e) override;
  void OnAdClosed(const platform::AdEvent& e) override;
  // The stamina video's flag and its answer.
  VideoFeature videoFeature() const override { return VideoFeature::Stamina; }
  bool& pendingVideo() override { return isPlayAdsButtonClicked; }
  void rewardedVideoFailed() override;
  void rewardedVideoCompleted() override { GiveStaminaReward(); }

  // Rating prompts: counted coin wins, the star button, Later and Rate with the time away.
  void ShowRatingPageAfterSomeCoinsWinning();
  void OpenRatingsPageStarButton();
  void RateLaterButton();
  void IncentivizeRatingLaterButton();
  void RateButton();
  void IncentivizeRatingRateButton();
  void CloseFailedToGetIncentivizedRatingCoinsImageButtonOK();
  void IncrementHundredRatingPointsVirtualCurrency();
  void IncrementFiftyCoinVirtualCurrency();

  // Pages: the back key's exit page, quitting, going home and to the help scene.
  void CloseGameQuitPageButton();
  void QuitGameButton();
  void GoBackToHomeSceneButton();
  void GoToHelpPageButton();

  // The face value that a side marker's tag stands for; 0 for any other tag.
  static int faceForTag(std::string_view tag);

  // Scene wiring and state, in declaration order. The side features are held as controllers:
  // the hub reaches them only through their interfaces.
  engine::Ref<PendingVideoOwner> bonusPageScript;
  DiceColorChangeHandlerScript* diceColorChangeHandlerScript = nullptr;
  engine::Ref<PendingVideoOwner> clickyGameScript;
  InstantHelpScript* instantHelpScript = nullptr;
  engine::AudioClip dice_Drop_Sound_1, dice_Drop_Sound_2, dice_Drop_Sound_3, dice_Drop_Sound_4,
      dice_Drop_Sound_5, dice_Drop_Sound_6;
  engine::AudioClip Coin_Win_Sound, Stamina_Lose_Sound, Received_Stamina_Sound, Celebration_Sound;
  int DiceDotCount = 0;
  engine::GameObject* Win_Show_Text_Background = nullptr;
  engine::Text* totalWinCountText = nullptr;
  engine::Text* totalLoseCountText = nullptr;
  engine::Text* totalPlayedCountText = nullptr;
  int totalWinCount = 0;
  int totalLoseCount = 0;
  int totalPlayedCount = 0;
  int clickyRoundWinningCount = 0;
  const engine::Prefab* Dice = nullptr;
  engine::GameObject* throwSpawn = nullptr;
  engine::GameObject* PlayButton_Enable_Disable = nullptr;
  engine::GameObject* Round_Lose_Popup_Board = nullptr;
  engine::GameObject* Indicator_Dot_Image_1 = nullptr;
  engine::GameObject* Indicator_Dot_Image_2 = nullptr;
  engine::GameObject* Indicator_Dot_Image_3 = nullptr;
  engine::GameObject* Indicator_Dot_Image_4 = nullptr;
  engine::GameObject* Indicator_Dot_Image_5 = nullptr;
  engine::GameObject* Winning_Clicky_Image = nullptr;
  engine::ParticleSystem* ExplodeConfettiParticlesOnFlamePointWinnnng = nullptr;
  engine::Button* Play_Button_Lo = nullptr;
  engine::Button* Play_Button_Hi = nullptr;
  engine::AudioSource* ado = nullptr;
  int previousDiceDotCount = 0;

  // Pages and buttons of the balance, ad, rating and page features, set up here at load.
  engine::GameObject* Guard_Play_Button = nullptr;
  engine::GameObject* Loading_Notification = nullptr;
  engine::GameObject* Ready_Notification = nullptr;
  engine::GameObject* Showing_Ads_Page = nullptr;
  engine::GameObject* Stamina_Reward_Page = nullptr;
  engine::GameObject* Got_Stamina_Reward_Page = nullptr;
  engine::GameObject* Stamina_Reward_Failed_Page = nullptr;
  engine::Button* Play_Ads_Button = nullptr;
  engine::GameObject* Rate_This_App_Page = nullptr;
  engine::GameObject* Incentivize_Rate_This_App_Page = nullptr;
  engine::GameObject* Failed_To_Get_Incentivize_Rating_Coins_Page = nullptr;
  engine::GameObject* Exit_Game_Page = nullptr;
  engine::Button* Open_Clicky_Page_Button = nullptr;
  engine::GameObject* Claim_Staminas_Button_Loading_Image = nullptr;
  engine::GameObject* Claim_Staminas_Button_Text = nullptr;
  engine::Button* ClaimStaminasButton = nullptr;
  engine::Text* coinCountText = nullptr;
  engine::Text* staminaCountText = nullptr;
  engine::Text* clickyPointCountText = nullptr;
  engine::Text* clickyPointsRemainingCountText = nullptr;
  int coinCount = 0;
  int coinsHolder = 0;
  int randomHeartIncrementCount = 0;
  engine::Text* GotStaminaRewardPageStaminaCountText = nullptr;
  int staminaBalance = 0;
  int clickyPointsHolder = 0;
  int coins = 0;
  int trevloOffersCompletedCount = 0;
  int affiliateOffersCompletedCount = 0;
  bool balancesLoaded = false;  // the balance read of this visit has answered
  int isNewUserCount = 0;
  int ratingsPageCount = 0;
  DiceVisibilityScript* diceVisibilityScript = nullptr;
  bool isPlayAdsButtonClicked = false;
  double initialSystemTimeInSecondsForShowingInterstitialAdsWhenUserLooseTheRound = 0;
  double systemTimeInSecondsForShowingInterstitialAdsWhenUserLooseTheRound = 0;
  int showInterstitialAdsOnTransitionCount = 0;
  int playerWinningCountForShowingRatingsPage = 0;
  std::string VantoroAppPackageId;
  engine::GameObject* Game_Scene_Loading_Page = nullptr;
  bool IncentivizeRating = false;                                            // configured
  int Show_Incentivize_Rating_Page_When_User_Have_More_Than_That_Coins = 0;  // configured
  bool CheckNormalRatingGoToPlayStoreButtonIsClicked = false;
  bool CheckIncentivizeRatingGoToPlayStoreButtonIsClicked = false;
  // Unset until the app goes to the background while the rating is pending.
  std::optional<platform::TimePoint> incentivizedRatingLastMinimize;
  std::optional<platform::TimePoint> normalRatingLastMinimize;
  double incentivizedRatingMinimizedSeconds = 0;
  double normalRatingMinimizedSeconds = 0;

 protected:
  void describe(engine::FieldTable& f) override;

 private:
  enum class Bet { Hi, Lo };
  void playRound(Bet bet);
  void judge(Bet bet);
  void win();
  void lose();
  void CheckClickyRoundWinningCount();
  void spawnDie();
  void playOnce(const engine::AudioClip& clip);
  void hideIndicatorDots();

  engine::Task PlayButtonsShowingWaitOnStart();
  engine::Task PreviousDiceDotCountFunction();
  engine::Task NextThrowWait();
  engine::Task HiButtonPointUpdateWait();
  engine::Task LoBottunPointUpdateWait();
  engine::Task HideIndicatorDotOnLosingTheRound();
  engine::Task HideWinningClickyImageAfterSomeTime();
  engine::Task DoActionWhenGameIsOver();

  void IncrementOneCoinVirtualCurrency();
  void DecrementOneStaminaVirtualCurrency();
  void IncrementOneClickyPointsVirtualCurrency();
  void IncrementStaminaVirtualCurrency();
  void ApplyZeroStaminaGuard();
  engine::Task IncrementClickyPointsTextShowingWait();
  engine::Task ClaimStaminaButtonfunctionWait();

  double timeOfDay() const;
  // Each owner of the pending video whose flag is set, in the order of the features.
  template <class F>
  void eachPendingVideo(F&& tell);

  // Rating prompts (DiceControllerRating.cpp).
  void describeRating(engine::FieldTable& f);
  // The automatic prompt's and the star button's choice of page; the die hides under it.
  void showRatingPage(bool incentivised);
  void rateLater(engine::GameObject* page);
  engine::Task NormalRatingSendToPlayStoreWait();
  engine::Task IncentivizeRatingSendToPlayStoreWait();
  engine::Task RateSteps(bool incentivised);

  // Pages (DiceControllerPages.cpp).
  void describePages(engine::FieldTable& f);
  void OpenExitGamePage();
  // Whether one of the pages that cover the table is shown: the die is hidden only under one.
  bool tableCovered() const;
  // Finds the scene's die-visibility component and keeps it in diceVisibilityScript.
  DiceVisibilityScript* findDiceVisibility();
  engine::Task GoBackToHomeSceneButtonFunction();

  // The side features found when the scene loads.
  std::array<PendingVideoOwner*, std::size(kVideoFeatures)> videoOwners_{};
  std::vector<shared::RoundFollower*> roundFollowers_;
  std::vector<shared::TablePage*> tablePages_;

  shared::TimeAway normalRatingAway_{CheckNormalRatingGoToPlayStoreButtonIsClicked,
                                     normalRatingLastMinimize, normalRatingMinimizedSeconds};
  shared::TimeAway incentivizedRatingAway_{CheckIncentivizeRatingGoToPlayStoreButtonIsClicked,
                                           incentivizedRatingLastMinimize,
                                           incentivizedRatingMinimizedSeconds};
};

}  // namespace hilo::game
