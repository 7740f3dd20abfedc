/*
 * Sets the hub up when the game scene loads and keeps it current each frame. awake() gathers the
 * other controllers and puts pages and buttons into their opening state, start() brings in the
 * stored values before it launches the opening tasks and the ad loading, and update() polls the
 * back key and copies the round counters to their labels and to the store. Code that plays a round
 * can therefore just change a counter, as the next update carries it further. describe() enters
 * the members and button handlers in the field table.
 */
#include "game/DiceController.h"

#include <array>
#include <string>

#include "engine/Runtime.h"
#include "game/DiceColorChangeHandlerScript.h"
#include "game/InstantHelpScript.h"
#include "platform/Services.h"
#include "platform/Store.h"
#include "shared/StoreKeys.h"
#include "shared/Widgets.h"

namespace hilo::game {

using shared::setInteractable;
using shared::setShown;

// Looks the tag up in a fixed table by exact match. The digit in a tag is not the face value:
// "DiceSide5" gives 3 and "DiceSide3" gives 5, so never derive the face from the tag's text.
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
  // No face has the value 0, so a caller can tell a foreign tag from a reading.
  return 0;
}

// Does the lookups before it hides anything. findObjectOfType() skips objects that are inactive in
// the hierarchy, so a component sitting on a page hidden further down would no longer be found.
// The pointers it fills stay null when the scene has no active match, so check them before use.
void DiceController::awake() {
  auto& s = scene();
  bonusPageScript = pendingVideoOwner(s, VideoFeature::BonusPage);
  clickyGameScript = pendingVideoOwner(s, VideoFeature::ClickyGame);
  // Slot i belongs to kVideoFeatures[i], which gives eachPendingVideo() its order. The stamina
  // video is this controller's own feature, so its slot holds this object instead of a lookup
  // result.
  for (std::size_t i = 0; i < videoOwners_.size(); ++i)
    videoOwners_[i] =
        kVideoFeatures[i] == VideoFeature::Stamina ? this : pendingVideoOwner(s, kVideoFeatures[i]);
  roundFollowers_ = shared::activeImplementers<shared::RoundFollower>(s);
  tablePages_ = shared::activeImplementers<shared::TablePage>(s);
  instantHelpScript = s.findObjectOfType<InstantHelpScript>();
  diceColorChangeHandlerScript = s.findObjectOfType<DiceColorChangeHandlerScript>();

  setShown(Guard_Play_Button, false);
  setShown(Round_Lose_Popup_Board, false);
  setShown(Win_Show_Text_Background, false);
  ado = object().get<engine::AudioSource>();

  // Every page starts hidden, whatever state the scene content left it in.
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

// Runs after awake() and before the first update(). That order matters for the statistics:
// update() saves them every frame, so the stored values have to be loaded before it first runs.
void DiceController::start() {
  LoadGameData();
  auto& store = engine().services().store;
  playerWinningCountForShowingRatingsPage = store.getInt(keys::kRatingWinCount);
  VantoroAppPackageId = store.getText(keys::kAppPackageId);
  // This is the flag that pendingVideo() hands out. Cleared here, it keeps a visit from starting
  // with a stamina video still marked as pending.
  isPlayAdsButtonClicked = false;
  // Starts the 30-second span that InterstitialAdShowing() checks, so a visit does not open with
  // that ad.
  GetInitialSystemTimeInSecondsForShowingInterstitialAdsWhenUserLooseTheRound();
  RetrieveUserGamePointsDataFromPlayDatabaseOnStart();
  // A started task runs at once up to its first wait, so the opening part of both tasks is
  // executed inside start(), after the loads above.
  startTask("PlayButtonsShowingWaitOnStart", PlayButtonsShowingWaitOnStart());
  startTask("PreviousDiceDotCountFunction", PreviousDiceDotCountFunction());
  // The ad events already have a listener here, because onEnable() subscribed before start() ran.
  LoadAds();
}

// Polls instead of reacting to changes: the labels are rewritten from the counters every frame,
// whether or not a round was played. A label that the scene does not wire is null and is skipped,
// while its counter is still saved.
void DiceController::update() {
  if (engine().backKeyDown()) OpenExitGamePage();
  if (totalPlayedCountText) totalPlayedCountText->text = std::to_string(totalPlayedCount);
  if (totalWinCountText) totalWinCountText->text = std::to_string(totalWinCount);
  if (totalLoseCountText) totalLoseCountText->text = std::to_string(totalLoseCount);
  // The store is never more than one frame behind the statistics.
  SaveGameData();
}

// Lists the members one by one, so a new member stays out of the table until it gets a line here
// or in one of the two helpers called at the end. Handlers are entered separately from fields,
// with their own macro.
void DiceController::describe(engine::FieldTable& f) {
  HILO_FIELD(f, bonusPageScript);
  HILO_FIELD(f, diceColorChangeHandlerScript);
  HILO_FIELD(f, dice_Drop_Sound_1);
  HILO_FIELD(f, dice_Drop_Sound_2);
  HILO_FIELD(f, dice_Drop_Sound_3);
  HILO_FIELD(f, dice_Drop_Sound_4);
  HILO_FIELD(f, dice_Drop_Sound_5);
  HILO_FIELD(f, dice_Drop_Sound_6);
  HILO_FIELD(f, Coin_Win_Sound);
  HILO_FIELD(f, Stamina_Lose_Sound);
  HILO_FIELD(f, Received_Stamina_Sound);
  HILO_FIELD(f, Celebration_Sound);
  HILO_FIELD(f, DiceDotCount);
  HILO_FIELD(f, Win_Show_Text_Background);
  HILO_FIELD(f, totalWinCountText);
  HILO_FIELD(f, totalLoseCountText);
  HILO_FIELD(f, totalPlayedCountText);
  HILO_FIELD(f, totalWinCount);
  HILO_FIELD(f, totalLoseCount);
  HILO_FIELD(f, totalPlayedCount);
  HILO_FIELD(f, clickyRoundWinningCount);
  HILO_FIELD(f, Dice);
  HILO_FIELD(f, throwSpawn);
  HILO_FIELD(f, PlayButton_Enable_Disable);
  HILO_FIELD(f, Round_Lose_Popup_Board);
  HILO_FIELD(f, Indicator_Dot_Image_1);
  HILO_FIELD(f, Indicator_Dot_Image_2);
  HILO_FIELD(f, Indicator_Dot_Image_3);
  HILO_FIELD(f, Indicator_Dot_Image_4);
  HILO_FIELD(f, Indicator_Dot_Image_5);
  HILO_FIELD(f, Winning_Clicky_Image);
  HILO_FIELD(f, ExplodeConfettiParticlesOnFlamePointWinnnng);
  HILO_FIELD(f, Play_Button_Lo);
  HILO_FIELD(f, Play_Button_Hi);
  HILO_FIELD(f, ado);
  HILO_FIELD(f, previousDiceDotCount);
  HILO_FIELD(f, Guard_Play_Button);
  HILO_FIELD(f, Loading_Notification);
  HILO_FIELD(f, Ready_Notification);
  HILO_FIELD(f, Showing_Ads_Page);
  HILO_FIELD(f, Stamina_Reward_Page);
  HILO_FIELD(f, Got_Stamina_Reward_Page);
  HILO_FIELD(f, Stamina_Reward_Failed_Page);
  HILO_FIELD(f, Play_Ads_Button);
  HILO_FIELD(f, Rate_This_App_Page);
  HILO_FIELD(f, Incentivize_Rate_This_App_Page);
  HILO_FIELD(f, Failed_To_Get_Incentivize_Rating_Coins_Page);
  HILO_FIELD(f, Exit_Game_Page);
  HILO_FIELD(f, Open_Clicky_Page_Button);
  HILO_FIELD(f, Claim_Staminas_Button_Loading_Image);
  HILO_FIELD(f, Claim_Staminas_Button_Text);
  HILO_FIELD(f, ClaimStaminasButton);
  HILO_FIELD(f, coinCountText);
  HILO_FIELD(f, staminaCountText);
  HILO_FIELD(f, clickyPointCountText);
  HILO_FIELD(f, clickyPointsRemainingCountText);
  HILO_FIELD(f, coinCount);
  HILO_FIELD(f, coinsHolder);
  HILO_FIELD(f, randomHeartIncrementCount);
  HILO_FIELD(f, GotStaminaRewardPageStaminaCountText);
  HILO_FIELD(f, staminaBalance);
  HILO_FIELD(f, clickyPointsHolder);
  HILO_FIELD(f, coins);
  HILO_FIELD(f, trevloOffersCompletedCount);
  HILO_FIELD(f, affiliateOffersCompletedCount);
  HILO_FIELD(f, balancesLoaded);
  HILO_FIELD(f, isNewUserCount);
  HILO_FIELD(f, ratingsPageCount);
  HILO_FIELD(f, isPlayAdsButtonClicked);
  HILO_FIELD(f, initialSystemTimeInSecondsForShowingInterstitialAdsWhenUserLooseTheRound);
  HILO_FIELD(f, systemTimeInSecondsForShowingInterstitialAdsWhenUserLooseTheRound);
  HILO_FIELD(f, showInterstitialAdsOnTransitionCount);
  HILO_FIELD(f, playerWinningCountForShowingRatingsPage);
  HILO_FIELD(f, VantoroAppPackageId);
  HILO_HANDLER(f, HiButton);
  HILO_HANDLER(f, LoButton);
  HILO_HANDLER(f, CloseRoundLosePopupBoard);
  HILO_HANDLER(f, DeleteStatisticsButton);
  HILO_HANDLER(f, PlayReceivedStaminaSound);
  HILO_HANDLER(f, OpenStaminaRewardPageButton);
  HILO_HANDLER(f, CloseStaminaRewardPageButton);
  HILO_HANDLER(f, ClaimStaminaButton);
  HILO_HANDLER(f, PlayAdsButton);
  HILO_HANDLER(f, ShowInterstitialAdsOnTransition);
  HILO_HANDLER(f, CloseStaminaRewardFailedPageOkButton);
  // The rating and page features add their entries to the same table from their own files.
  describeRating(f);
  describePages(f);
}

}  // namespace hilo::game
