#include "game/DiceController.h"

#include <array>
#include <string>

#include "engine/Engine.h"
#include "game/DiceColorChangeHandlerScript.h"
#include "game/InstantHelpScript.h"
#include "home/ClickyGameScript.h"
#include "platform/Services.h"
#include "platform/Store.h"
#include "rewards/BonusPageScript.h"
#include "rewards/DailyCheckInScript.h"
#include "rewards/HourlyCheckInScript.h"
#include "rewards/VideoOffers1Script.h"
#include "rewards/VideoOffers2Script.h"
#include "shared/StoreKeys.h"
#include "shared/Widgets.h"

namespace hilo::game {

using shared::setInteractable;
using shared::setShown;

int DiceController::faceForTag(std::string_view tag) {
  // Marker tags name positions on the model, not faces; this table is the whole rule.
  static constexpr std::array<std::pair<std::string_view, int>, 6> kFaces{{{"DiceSide2", 1},
                                                                           {"DiceSide1", 2},
                                                                           {"DiceSide5", 3},
                                                                           {"DiceSide6", 4},
                                                                           {"DiceSide3", 5},
                                                                           {"DiceSide4", 6}}};
  for (auto& [t, face] : kFaces)
    if (t == tag) return face;
  return 0;
}

void DiceController::awake() {
  auto& s = scene();
  bonusPageScript = s.findObjectOfType<BonusPageScript>();
  dailyCheckInScript = s.findObjectOfType<DailyCheckInScript>();
  hourlyCheckInScript = s.findObjectOfType<HourlyCheckInScript>();
  videoOffers1Script = s.findObjectOfType<VideoOffers1Script>();
  videoOffers2Script = s.findObjectOfType<VideoOffers2Script>();
  clickyGameScript = s.findObjectOfType<ClickyGameScript>();
  instantHelpScript = s.findObjectOfType<InstantHelpScript>();
  diceColorChangeHandlerScript = s.findObjectOfType<DiceColorChangeHandlerScript>();

  setShown(Guard_Play_Button, false);
  setShown(Round_Lose_Popup_Board, false);
  setShown(Win_Show_Text_Background, false);
  ado = object().get<engine::AudioSource>();

  for (auto* page : {Loading_Notification, Ready_Notification, Showing_Ads_Page,
                     Stamina_Reward_Page, Got_Stamina_Reward_Page, Stamina_Reward_Failed_Page})
    setShown(page, false);
  setInteractable(Play_Ads_Button, true);
  for (auto* page : {Rate_This_App_Page, Incentivize_Rate_This_App_Page,
                     Failed_To_Get_Incentivize_Rating_Coins_Page, Exit_Game_Page})
    setShown(page, false);

  hideIndicatorDots();
  setShown(Winning_Clicky_Image, false);

  setInteractable(Play_Button_Lo, true);
  setInteractable(Play_Button_Hi, true);
  setInteractable(Open_Clicky_Page_Button, true);
  setShown(Claim_Staminas_Button_Loading_Image, false);
  setShown(Claim_Staminas_Button_Text, false);
  setInteractable(ClaimStaminasButton, false);
}

void DiceController::start() {
  LoadGameData();
  auto& store = engine().services().store;
  playerWinningCountForShowingRatingsPage = store.getInt(keys::kRatingWinCount);
  VantoroAppPackageId = store.getText(keys::kAppPackageId);
  isPlayAdsButtonClicked = false;
  GetInitialSystemTimeInSecondsForShowingInterstitialAdsWhenUserLooseTheRound();
  RetrieveUserGamePointsDataFromPlayDatabaseOnStart();
  startTask("PlayButtonsShowingWaitOnStart", PlayButtonsShowingWaitOnStart());
  startTask("PreviousDiceDotCountFunction", PreviousDiceDotCountFunction());
  LoadAds();
}

void DiceController::update() {
  if (engine().backKeyDown()) OpenExitGamePage();
  if (totalPlayedCountText) totalPlayedCountText->text = std::to_string(totalPlayedCount);
  if (totalWinCountText) totalWinCountText->text = std::to_string(totalWinCount);
  if (totalLoseCountText) totalLoseCountText->text = std::to_string(totalLoseCount);
  // The store is never more than one frame behind the statistics.
  SaveGameData();
}

void DiceController::describe(engine::FieldTable& f) {
  f.add("bonusPageScript", bonusPageScript);
  f.add("diceColorChangeHandlerScript", diceColorChangeHandlerScript);
  f.add("dice_Drop_Sound_1", dice_Drop_Sound_1);
  f.add("dice_Drop_Sound_2", dice_Drop_Sound_2);
  f.add("dice_Drop_Sound_3", dice_Drop_Sound_3);
  f.add("dice_Drop_Sound_4", dice_Drop_Sound_4);
  f.add("dice_Drop_Sound_5", dice_Drop_Sound_5);
  f.add("dice_Drop_Sound_6", dice_Drop_Sound_6);
  f.add("Coin_Win_Sound", Coin_Win_Sound);
  f.add("Stamina_Lose_Sound", Stamina_Lose_Sound);
  f.add("Received_Stamina_Sound", Received_Stamina_Sound);
  f.add("Celebration_Sound", Celebration_Sound);
  f.add("DiceDotCount", DiceDotCount);
  f.add("Win_Show_Text_Background", Win_Show_Text_Background);
  f.add("totalWinCountText", totalWinCountText);
  f.add("totalLoseCountText", totalLoseCountText);
  f.add("totalPlayedCountText", totalPlayedCountText);
  f.add("totalWinCount", totalWinCount);
  f.add("totalLoseCount", totalLoseCount);
  f.add("totalPlayedCount", totalPlayedCount);
  f.add("clickyRoundWinningCount", clickyRoundWinningCount);
  f.add("Dice", Dice);
  f.add("throwSpawn", throwSpawn);
  f.add("PlayButton_Enable_Disable", PlayButton_Enable_Disable);
  f.add("Round_Lose_Popup_Board", Round_Lose_Popup_Board);
  f.add("Indicator_Dot_Image_1", Indicator_Dot_Image_1);
  f.add("Indicator_Dot_Image_2", Indicator_Dot_Image_2);
  f.add("Indicator_Dot_Image_3", Indicator_Dot_Image_3);
  f.add("Indicator_Dot_Image_4", Indicator_Dot_Image_4);
  f.add("Indicator_Dot_Image_5", Indicator_Dot_Image_5);
  f.add("Winning_Clicky_Image", Winning_Clicky_Image);
  f.add("ExplodeConfettiParticlesOnFlamePointWinnnng", ExplodeConfettiParticlesOnFlamePointWinnnng);
  f.add("Play_Button_Lo", Play_Button_Lo);
  f.add("Play_Button_Hi", Play_Button_Hi);
  f.add("ado", ado);
  f.add("previousDiceDotCount", previousDiceDotCount);
  f.add("Guard_Play_Button", Guard_Play_Button);
  f.add("Loading_Notification", Loading_Notification);
  f.add("Ready_Notification", Ready_Notification);
  f.add("Showing_Ads_Page", Showing_Ads_Page);
  f.add("Stamina_Reward_Page", Stamina_Reward_Page);
  f.add("Got_Stamina_Reward_Page", Got_Stamina_Reward_Page);
  f.add("Stamina_Reward_Failed_Page", Stamina_Reward_Failed_Page);
  f.add("Play_Ads_Button", Play_Ads_Button);
  f.add("Rate_This_App_Page", Rate_This_App_Page);
  f.add("Incentivize_Rate_This_App_Page", Incentivize_Rate_This_App_Page);
  f.add("Failed_To_Get_Incentivize_Rating_Coins_Page", Failed_To_Get_Incentivize_Rating_Coins_Page);
  f.add("Exit_Game_Page", Exit_Game_Page);
  f.add("Open_Clicky_Page_Button", Open_Clicky_Page_Button);
  f.add("Claim_Staminas_Button_Loading_Image", Claim_Staminas_Button_Loading_Image);
  f.add("Claim_Staminas_Button_Text", Claim_Staminas_Button_Text);
  f.add("ClaimStaminasButton", ClaimStaminasButton);
  f.add("coinCountText", coinCountText);
  f.add("staminaCountText", staminaCountText);
  f.add("clickyPointCountText", clickyPointCountText);
  f.add("clickyPointsRemainingCountText", clickyPointsRemainingCountText);
  f.add("coinCount", coinCount);
  f.add("coinsHolder", coinsHolder);
  f.add("randomHeartIncrementCount", randomHeartIncrementCount);
  f.add("GotStaminaRewardPageStaminaCountText", GotStaminaRewardPageStaminaCountText);
  f.add("staminaBalance", staminaBalance);
  f.add("clickyPointsHolder", clickyPointsHolder);
  f.add("coins", coins);
  f.add("trevloOffersCompletedCount", trevloOffersCompletedCount);
  f.add("affiliateOffersCompletedCount", affiliateOffersCompletedCount);
  f.add("balancesLoaded", balancesLoaded);
  f.add("isNewUserCount", isNewUserCount);
  f.add("ratingsPageCount", ratingsPageCount);
  f.add("isPlayAdsButtonClicked", isPlayAdsButtonClicked);
  f.add("initialSystemTimeInSecondsForShowingInterstitialAdsWhenUserLooseTheRound",
        initialSystemTimeInSecondsForShowingInterstitialAdsWhenUserLooseTheRound);
  f.add("systemTimeInSecondsForShowingInterstitialAdsWhenUserLooseTheRound",
        systemTimeInSecondsForShowingInterstitialAdsWhenUserLooseTheRound);
  f.add("showInterstitialAdsOnTransitionCount", showInterstitialAdsOnTransitionCount);
  f.add("playerWinningCountForShowingRatingsPage", playerWinningCountForShowingRatingsPage);
  f.add("VantoroAppPackageId", VantoroAppPackageId);
  f.handler("HiButton", [this] { HiButton(); });
  f.handler("LoButton", [this] { LoButton(); });
  f.handler("CloseRoundLosePopupBoard", [this] { CloseRoundLosePopupBoard(); });
  f.handler("DeleteStatisticsButton", [this] { DeleteStatisticsButton(); });
  f.handler("PlayReceivedStaminaSound", [this] { PlayReceivedStaminaSound(); });
  f.handler("OpenStaminaRewardPageButton", [this] { OpenStaminaRewardPageButton(); });
  f.handler("CloseStaminaRewardPageButton", [this] { CloseStaminaRewardPageButton(); });
  f.handler("ClaimStaminaButton", [this] { ClaimStaminaButton(); });
  f.handler("PlayAdsButton", [this] { PlayAdsButton(); });
  f.handler("ShowInterstitialAdsOnTransition", [this] { ShowInterstitialAdsOnTransition(); });
  f.handler("CloseStaminaRewardFailedPageOkButton",
            [this] { CloseStaminaRewardFailedPageOkButton(); });
  describeRating(f);
  describePages(f);
}

}  // namespace hilo::game
