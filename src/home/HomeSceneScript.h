// The home scene's hub: the player's id and balances, navigation, privacy consent, the update
// demand and the maintenance notice, the contact e-mail, logout, the ad service's start and the
// banner; and the rating prompts with their visit count in "RP" and the time away on the store.
#pragma once

#include <optional>
#include <string>

#include "engine/Behaviour.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "platform/Ads.h"
#include "platform/Backend.h"
#include "platform/Clock.h"
#include "shared/BalanceChange.h"
#include "shared/DiceHub.h"
#include "shared/TimeAway.h"

namespace hilo::game {

class HomeSceneScript : public engine::Behaviour,
                        public platform::AdListener,
                        public shared::BalanceShower {
 public:
  HILO_BEHAVIOUR(HomeSceneScript)

  void awake() override;
  void onEnable() override;
  void start() override;
  void onDisable() override;
  void onApplicationPause(bool paused) override;
  void onApplicationFocus(bool focused) override;

  // Button handlers.
  void GoToGameSceneButton();
  void GoToHelpSceneButton();
  void GoToPayoutSceneButton();
  void OpenRatingsPageStarButton();
  void ContactUsButton();
  void ViewPrivacyPolicyButton();
  void AcceptPrivacyPolicyPageButton();
  void DeclinePrivacyPolicyPageButton();
  void UpdateButton();
  void ExitFromGameDueToServerMaintenanceButton();
  void LogoutButton();
  void ProceedUserLogoutButton();
  void CancelUserLogoutButton();
  void LaterButton();
  void IncentivizeRatingLaterButton();
  void RateButton();
  void IncentivizeRatingRateButton();
  void CloseFailedToGetIncentivizedRatingCoinsImageButtonOK();

  // Operations.
  void ShowPrivacyPolicyPage();
  void RetrieveUserInfoFromPlayfabDatabase();
  // A balance a change returned with nobody left to answer: a change kept through an outage, or
  // one the game scene made just before the player came home.
  void balanceDelivered(std::string_view code, int balance) override;
  void CheckUpdate();
  void InitialiseAdService();
  void IncrementHundredRatingPointsVirtualCurrency();
  void IncrementFiftyCoinVirtualCurrency();
  void DecrementFourRatingsPointsVirtualCurrency();

  // Ad service events.
  void OnAdConfigLoaded() override;
  void OnAdConfigFailToLoad() override;

  // The rating-points balances after a visit's +1 that show the prompt (with ShowRatingsPage).
  static bool isRatingTrigger(int balance);
  // The contact e-mail's body for a player id, each line ended by a line break.
  static std::string contactMailBody(const std::string& playerId);

  // Fields, in declaration order.
  engine::Text* nameTextValue = nullptr;
  engine::Text* coinsTextValue = nullptr;
  engine::Text* staminasTextValue = nullptr;
  engine::Text* clickyPointsTextValue = nullptr;
  engine::Ref<shared::StatisticsOwner> diceController;  // the round statistics' owner, if here
  engine::GameObject* Rate_This_App_Page = nullptr;
  engine::GameObject* Incentivize_Rate_This_App_Page = nullptr;
  engine::GameObject* Failed_To_Get_Incentivize_Rating_Coins_Page = nullptr;
  engine::GameObject* Update_Now_Page = nullptr;
  engine::GameObject* Privacy_Policy_Page = nullptr;
  engine::GameObject* Logout_Page = nullptr;
  engine::GameObject* Server_Maintenance_Page = nullptr;
  engine::GameObject* Home_Scene_Loading_Page = nullptr;
  std::string VantoroAppPackageId;       // configured
  std::string VantoroPrivacyPolicyLink;  // configured; remote setting of the same name
  std::string LatestVersion;             // configured; remote setting of the same name
  std::string getPlayfabId;
  int showPrivacyPolicyPageCount = 0;
  int userCoins = 0;
  bool IncentivizeRating = false;  // configured
  int ShowRatingsPage = 0;         // configured
  bool CheckNormalRatingGoToPlayStoreButtonIsClicked = false;
  bool CheckIncentivizeRatingGoToPlayStoreButtonIsClicked = false;
  // Unset until the app goes to the background while the rating is pending.
  std::optional<platform::TimePoint> incentivizedRatingLastMinimize;
  double incentivizedRatingMinimizedSeconds = 0;
  std::optional<platform::TimePoint> normalRatingLastMinimize;
  double normalRatingMinimizedSeconds = 0;
  engine::AudioSource* audioSource = nullptr;
  engine::AudioClip Coin_Win_Sound;                                          // configured
  int Show_Incentivize_Rating_Page_When_User_Have_More_Than_That_Coins = 0;  // configured
  std::string SupportEmailAddress;  // configured; remote setting of the same name
  bool ServerMaintenance = false;   // configured; remote setting of the same name
  std::string titleId;              // configured: the backend title, set before the info call

 protected:
  void describe(engine::FieldTable& f) override;

 private:
  engine::Task ShowHomeSceneLoadingPageOnStart();
  engine::Task ShowRateThisAppPage();
  engine::Task NormalRatingSendToPlayStoreWait();
  engine::Task IncentivizeRatingSendToPlayStoreWait();
  // The rate steps of either variant (shared/RatingSteps.h), with this scene's pages.
  engine::Task RateSteps(bool incentivised);
  engine::Task ApplyRemoteSettings();
  void MaintenanceTest();

  bool subscribed_ = false;
  shared::TimeAway normalRatingAway_{CheckNormalRatingGoToPlayStoreButtonIsClicked,
                                     normalRatingLastMinimize, normalRatingMinimizedSeconds};
  shared::TimeAway incentivizedRatingAway_{CheckIncentivizeRatingGoToPlayStoreButtonIsClicked,
                                           incentivizedRatingLastMinimize,
                                           incentivizedRatingMinimizedSeconds};
};

}  // namespace hilo::game
