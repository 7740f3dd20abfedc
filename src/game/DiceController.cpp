#include "game/DiceController.h"

#include <array>
#include <string>

#include "engine/Engine.h"
#include "game/DiceColorChangeHandlerScript.h"
#include "game/DiceVisibilityScript.h"
#include "game/InstantHelpScript.h"
#include "game/PendingVideoFlags.h"
#include "home/ClickyGameScript.h"
#include "platform/Ads.h"
#include "platform/Backend.h"
#include "platform/Clock.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/Store.h"
#include "rewards/BonusPageScript.h"
#include "rewards/DailyCheckInScript.h"
#include "rewards/HourlyCheckInScript.h"
#include "rewards/VideoOffers1Script.h"
#include "rewards/VideoOffers2Script.h"
#include "shared/Currency.h"
#include "shared/StoreKeys.h"
#include "shared/TimeOfDay.h"
#include "shared/Widgets.h"

namespace hilo::game {

namespace {

using shared::setInteractable;
using shared::setShown;
using shared::setText;

// The spawn point of every die, throws and the opening throw alike.
constexpr engine::Vec3 kSpawnPoint{0, 0, 25};

}  // namespace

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
  if (auto* store = engine().services()->store) {
    playerWinningCountForShowingRatingsPage = store->getInt(keys::kRatingWinCount);
    VantoroAppPackageId = store->getText(keys::kAppPackageId);
  }
  isPlayAdsButtonClicked = false;
  GetInitialSystemTimeInSecondsForShowingInterstitialAdsWhenUserLooseTheRound();
  RetrieveUserGamePointsDataFromPlayDatabaseOnStart();
  startTask("PlayButtonsShowingWaitOnStart", PlayButtonsShowingWaitOnStart());
  startTask("PreviousDiceDotCountFunction", PreviousDiceDotCountFunction());
  LoadAds();
}

void DiceController::update() {
  if (totalPlayedCountText) totalPlayedCountText->text = std::to_string(totalPlayedCount);
  if (totalWinCountText) totalWinCountText->text = std::to_string(totalWinCount);
  if (totalLoseCountText) totalLoseCountText->text = std::to_string(totalLoseCount);
  // The store is never more than one frame behind the statistics.
  SaveGameData();
}

void DiceController::LoadGameData() {
  auto* store = engine().services()->store;
  if (!store) return;
  totalWinCount = store->getInt(keys::kTotalWinCount);
  totalLoseCount = store->getInt(keys::kTotalLoseCount);
  totalPlayedCount = store->getInt(keys::kTotalPlayedCount);
}

void DiceController::SaveGameData() {
  auto* store = engine().services()->store;
  if (!store) return;
  store->setInt(keys::kTotalWinCount, totalWinCount);
  store->setInt(keys::kTotalLoseCount, totalLoseCount);
  store->setInt(keys::kTotalPlayedCount, totalPlayedCount);
}

void DiceController::DeleteStatisticsButton() {
  totalWinCount = 0;
  totalLoseCount = 0;
  totalPlayedCount = 0;
  SaveGameData();
}

void DiceController::CloseRoundLosePopupBoard() {
  setShown(Round_Lose_Popup_Board, false);
}
void DiceController::DisplayWinShowTextBackground() {
  setShown(Win_Show_Text_Background, true);
}
void DiceController::HideWinShowTextBackground() {
  setShown(Win_Show_Text_Background, false);
}

void DiceController::playOnce(const engine::AudioClip& clip) {
  if (ado) ado->playOneShot(clip);
}

void DiceController::spawnDie() {
  if (!Dice) return;
  const engine::Quat orientation = throwSpawn ? throwSpawn->worldPose().rotation : engine::Quat{};
  scene().instantiate(*Dice, kSpawnPoint, orientation);
}

void DiceController::hideIndicatorDots() {
  for (auto* dot : {Indicator_Dot_Image_1, Indicator_Dot_Image_2, Indicator_Dot_Image_3,
                    Indicator_Dot_Image_4, Indicator_Dot_Image_5})
    setShown(dot, false);
}

void DiceController::playRound(Bet bet) {
  if (auto* previous = scene().findWithTag("Cube")) scene().destroy(*previous);
  HideWinShowTextBackground();
  spawnDie();
  setShown(PlayButton_Enable_Disable, false);
  startTask("NextThrowWait", NextThrowWait());
  if (bet == Bet::Hi)
    startTask("HiButtonPointUpdateWait", HiButtonPointUpdateWait());
  else
    startTask("LoBottunPointUpdateWait", LoBottunPointUpdateWait());
  if (bonusPageScript) bonusPageScript->IncrementBonusPageCount();
}

void DiceController::judge(Bet bet) {
  // An equal face loses for both bets.
  const bool won =
      bet == Bet::Hi ? DiceDotCount > previousDiceDotCount : DiceDotCount < previousDiceDotCount;
  if (won)
    win();
  else
    lose();
}

void DiceController::win() {
  ++clickyRoundWinningCount;
  CheckClickyRoundWinningCount();
  ++totalPlayedCount;
  ++totalWinCount;
  IncrementOneCoinVirtualCurrency();
  DisplayWinShowTextBackground();
  PlayCoinWinSound();
  previousDiceDotCount = DiceDotCount;
  if (diceColorChangeHandlerScript)
    diceColorChangeHandlerScript->DontChangeDiceColorWhenPlayerWinTheGameCountFunction();
}

void DiceController::lose() {
  InterstitialAdShowing();
  clickyRoundWinningCount = 0;
  startTask("HideIndicatorDotOnLosingTheRound", HideIndicatorDotOnLosingTheRound());
  ++totalLoseCount;
  ++totalPlayedCount;
  DecrementOneStaminaVirtualCurrency();
  setShown(Round_Lose_Popup_Board, true);
  PlayStaminaLoseSound();
  startTask("DoActionWhenGameIsOver", DoActionWhenGameIsOver());
  previousDiceDotCount = DiceDotCount;
  if (diceColorChangeHandlerScript)
    diceColorChangeHandlerScript->ChangeDiceColorWhenPlayerLooseTheGameCountFunction();
}

void DiceController::CheckClickyRoundWinningCount() {
  switch (clickyRoundWinningCount) {
    case 1:
      setShown(Indicator_Dot_Image_1, true);
      break;
    case 2:
      setShown(Indicator_Dot_Image_2, true);
      break;
    case 3:
      setShown(Indicator_Dot_Image_3, true);
      break;
    case 4:
      setShown(Indicator_Dot_Image_4, true);
      IncrementOneClickyPointsVirtualCurrency();
      startTask("HideWinningClickyImageAfterSomeTime", HideWinningClickyImageAfterSomeTime());
      clickyRoundWinningCount = 0;
      startTask("HideIndicatorDotOnLosingTheRound", HideIndicatorDotOnLosingTheRound());
      if (ExplodeConfettiParticlesOnFlamePointWinnnng)
        ExplodeConfettiParticlesOnFlamePointWinnnng->play();
      PlayCelebrationSound();
      break;
    default:
      break;
  }
}

void DiceController::onTriggerEnter(const engine::Contact& other) {
  // Every entry overwrites the last; the judging step reads whatever is here at 2.7 s.
  if (const int face = faceForTag(other.tag)) DiceDotCount = face;
}

void DiceController::onCollisionEnter(const engine::Contact&) {
  static const std::array<const engine::AudioClip DiceController::*, 6> kDrops{
      &DiceController::dice_Drop_Sound_1, &DiceController::dice_Drop_Sound_2,
      &DiceController::dice_Drop_Sound_3, &DiceController::dice_Drop_Sound_4,
      &DiceController::dice_Drop_Sound_5, &DiceController::dice_Drop_Sound_6};
  const int n = engine().random().range(1, 7);
  playOnce(this->*kDrops[static_cast<size_t>(n - 1)]);
}

// ---- ads ----

void DiceController::onEnable() {
  if (auto* ads = engine().services()->ads) ads->subscribe(*this);
}

void DiceController::onDisable() {
  if (auto* ads = engine().services()->ads) ads->unsubscribe(*this);
}

void DiceController::LoadAds() {
  auto* ads = engine().services()->ads;
  if (!ads) return;
  ads->requestBanner();
  ads->loadInterstitial(platform::kPlacementInterstitial);
  ads->loadVideo(platform::kPlacementInterstitial);
  ads->loadVideo(platform::kPlacementVideoInterstitial);
  ads->loadRewardedVideo(platform::kPlacementRewarded);
}

void DiceController::PlayAdsButton() {
  claimPendingVideo(scene(), VideoFeature::Stamina);
  if (auto* ads = engine().services()->ads) ads->showRewardedVideo(platform::kPlacementRewarded);
}

double DiceController::timeOfDay() const {
  auto* clock = engine().services()->clock;
  if (!clock) return 0;
  return shared::timeOfDaySeconds(shared::localDateTimeText(clock->localNow())).value_or(0);
}

void DiceController::GetInitialSystemTimeInSecondsForShowingInterstitialAdsWhenUserLooseTheRound() {
  initialSystemTimeInSecondsForShowingInterstitialAdsWhenUserLooseTheRound = timeOfDay();
}

void DiceController::InterstitialAdShowing() {
  systemTimeInSecondsForShowingInterstitialAdsWhenUserLooseTheRound = timeOfDay();
  // A time of day, not a date: the reference is not moved by showing, only by a closed video.
  if (systemTimeInSecondsForShowingInterstitialAdsWhenUserLooseTheRound <
      initialSystemTimeInSecondsForShowingInterstitialAdsWhenUserLooseTheRound + 30)
    return;
  if (auto* ads = engine().services()->ads) ads->showVideo(platform::kPlacementVideoInterstitial);
}

void DiceController::ShowInterstitialAdsOnTransition() {
  auto* store = engine().services()->store;
  if (!store) return;
  showInterstitialAdsOnTransitionCount = store->getInt(keys::kTransitionAdCount);
  if (showInterstitialAdsOnTransitionCount < 5) {
    store->setInt(keys::kTransitionAdCount, showInterstitialAdsOnTransitionCount + 1);
    return;
  }
  store->setInt(keys::kTransitionAdCount, 0);
  if (auto* ads = engine().services()->ads) ads->showVideo(platform::kPlacementInterstitial);
}

bool DiceController::bonusVideoPending() const {
  auto* bonus = bonusPageScript;
  return bonus && bonus->isBonusRewardedVideoAdButtonClicked;
}

void DiceController::OnAdAvailable(const platform::AdEvent& e) {
  auto* ads = engine().services()->ads;
  if (e.adType == platform::kAdBanner && ads && ads->isBannerReady()) ads->showBanner();
}

void DiceController::OnAdNotAvailable(const platform::AdEvent& e) {
  if (e.adType != platform::kAdRewarded || e.placement != platform::kPlacementRewarded) return;
  if (auto* device = engine().services()->device)
    device->toast("Sorry, No videos available now.\nPlease try again later");
}

void DiceController::OnAdWillDisplay(const platform::AdEvent& e) {
  if (e.adType == platform::kAdRewarded && e.placement == platform::kPlacementRewarded &&
      bonusVideoPending())
    bonusPageScript->isPlayerWatchingBonusRewardedVideoAd = true;
}

void DiceController::OnAdClicked(const platform::AdEvent& e) {
  if (e.adType == platform::kAdRewarded && e.placement == platform::kPlacementRewarded &&
      bonusVideoPending())
    bonusPageScript->isPlayerClickedBonusRewardedVideoAd = true;
}

void DiceController::OnAdClosed(const platform::AdEvent& e) {
  if (e.adType == platform::kAdVideo && e.placement == platform::kPlacementVideoInterstitial)
    GetInitialSystemTimeInSecondsForShowingInterstitialAdsWhenUserLooseTheRound();
}

void DiceController::OnRewardVideoValidated(const platform::AdEvent&, bool valid) {
  auto clearFlags = [this](bool clickyToo) {
    isPlayAdsButtonClicked = false;
    if (dailyCheckInScript) dailyCheckInScript->isDailyCheckInButtonClicked = false;
    if (hourlyCheckInScript) hourlyCheckInScript->isHourlyCheckInButtonClicked = false;
    if (videoOffers1Script) videoOffers1Script->isVideoOffers1ButtonClicked = false;
    if (videoOffers2Script) videoOffers2Script->isVideoOffers2ButtonClicked = false;
    if (clickyToo && clickyGameScript)
      clickyGameScript->isWatchAdForStartClickyGameButtonClicked = false;
  };
  if (!valid) {
    if (bonusVideoPending()) setShown(bonusPageScript->Failed_To_Complete_Bonus_Steps_Page, true);
    if (isPlayAdsButtonClicked) setShown(Stamina_Reward_Failed_Page, true);
    // The bonus page's and the clicky game's flags stay set.
    clearFlags(false);
    if (auto* visibility = scene().findObjectOfType<DiceVisibilityScript>())
      visibility->DiceInvisible();
    return;
  }
  if (isPlayAdsButtonClicked) GiveStaminaReward();
  auto* store = engine().services()->store;
  if (videoOffers1Script && videoOffers1Script->isVideoOffers1ButtonClicked) {
    videoOffers1Script->IncrementCoinVirtualCurrency();
    if (store) store->setText(keys::kVideoOffers1Timer, "Standby");
    videoOffers1Script->startTask("CheckTime", videoOffers1Script->CheckTime());
  }
  if (videoOffers2Script && videoOffers2Script->isVideoOffers2ButtonClicked) {
    videoOffers2Script->IncrementCoinVirtualCurrency();
    if (store) store->setText(keys::kVideoOffers2Timer, "Standby");
    videoOffers2Script->startTask("CheckTime", videoOffers2Script->CheckTime());
  }
  if (clickyGameScript && clickyGameScript->isWatchAdForStartClickyGameButtonClicked) {
    setShown(clickyGameScript->Watch_Ad_For_Start_Clicky_Game_Page, false);
    clickyGameScript->UserPermitedToPlayClickyGameFunction();
    clickyGameScript
        ->SaveNumberOfTimesUserIsAllowedToPlayClickyGameWithoutWatchingVideoAdsFunction();
  }
  // The bonus page's flag stays set: that page grants its own reward.
  clearFlags(true);
}

// ---- balances ----

void DiceController::logFailure(const char* call, const std::string& code) const {
  if (auto* log = engine().services()->log) log->warning(std::string(call) + " failed: " + code);
}

void DiceController::RetrieveUserGamePointsDataFromPlayDatabaseOnStart() {
  auto* backend = engine().services()->backend;
  if (!backend) return;
  backend->getInventory(
      lifetime(),
      [this](const platform::Balances& b) {
        auto read = [&b](const char* code) { return currency::balanceOf(b, code); };
        coins = read(currency::kCoins);
        const int stamina = read(currency::kStamina);
        const int clicky = read(currency::kClickyPoints);
        trevloOffersCompletedCount = read(currency::kInstallOffers);
        affiliateOffersCompletedCount = read(currency::kAffiliateOffers);
        isNewUserCount = read(currency::kTimedClaims);
        ratingsPageCount = read(currency::kRatingPoints);
        setText(coinCountText, coins);
        setText(staminaCountText, stamina);
        setText(clickyPointCountText, clicky);
        setText(clickyPointsRemainingCountText, clicky);
        if (stamina <= 0) ApplyZeroStaminaGuard();
      },
      [this](const platform::BackendError& e) { logFailure("getInventory", e.code); });
}

void DiceController::IncrementOneCoinVirtualCurrency() {
  auto* backend = engine().services()->backend;
  if (!backend) return;
  backend->addCurrency(
      lifetime(), currency::kCoins, 1,
      [this](const platform::CurrencyResult& r) {
        coinsHolder = r.balance;
        setText(coinCountText, r.balance);
        if (bonusPageScript) bonusPageScript->ShowBonusRewardedVideoAdPage();
        CheckRatingsPage();
      },
      [this](const platform::BackendError& e) { logFailure("addCurrency CO", e.code); });
}

void DiceController::DecrementOneStaminaVirtualCurrency() {
  auto* backend = engine().services()->backend;
  if (!backend) return;
  backend->subtractCurrency(
      lifetime(), currency::kStamina, 1,
      [this](const platform::CurrencyResult& r) {
        setText(staminaCountText, r.balance);
        if (r.balance <= 0) ApplyZeroStaminaGuard();
      },
      [this](const platform::BackendError& e) { logFailure("subtractCurrency ST", e.code); });
}

void DiceController::IncrementOneClickyPointsVirtualCurrency() {
  auto* backend = engine().services()->backend;
  if (!backend) return;
  backend->addCurrency(
      lifetime(), currency::kClickyPoints, 1,
      [this](const platform::CurrencyResult& r) {
        clickyPointsHolder = r.balance;
        startTask("IncrementClickyPointsTextShowingWait", IncrementClickyPointsTextShowingWait());
      },
      [this](const platform::BackendError& e) { logFailure("addCurrency CP", e.code); });
}

void DiceController::IncrementStaminaVirtualCurrency() {
  auto* backend = engine().services()->backend;
  if (!backend) return;
  backend->addCurrency(
      lifetime(), currency::kStamina, randomHeartIncrementCount,
      [this](const platform::CurrencyResult& r) {
        staminaBalance = r.balance;
        setShown(Guard_Play_Button, false);
        setInteractable(Play_Button_Hi, true);
        setInteractable(Play_Button_Lo, true);
      },
      [this](const platform::BackendError& e) { logFailure("addCurrency ST", e.code); });
}

void DiceController::ApplyZeroStaminaGuard() {
  // Only the buttons are locked; the bet handlers themselves never look at stamina.
  setShown(Guard_Play_Button, true);
  setInteractable(Play_Button_Hi, false);
  setInteractable(Play_Button_Lo, false);
}

engine::Task DiceController::IncrementClickyPointsTextShowingWait() {
  // The new balance shows after the clicky celebration.
  co_await engine::seconds(1.8);
  setText(clickyPointCountText, clickyPointsHolder);
  setText(clickyPointsRemainingCountText, clickyPointsHolder);
  clickyPointsHolder = 0;
}

// ---- stamina reward pages ----

void DiceController::OpenStaminaRewardPageButton() {
  diceVisibilityScript = scene().findObjectOfType<DiceVisibilityScript>();
  if (diceVisibilityScript) diceVisibilityScript->DiceInvisible();
  setShown(Stamina_Reward_Page, true);
}

void DiceController::CloseStaminaRewardPageButton() {
  if (diceVisibilityScript) diceVisibilityScript->DiceVisible();
  setShown(Stamina_Reward_Page, false);
}

void DiceController::CloseStaminaRewardFailedPageOkButton() {
  setShown(Stamina_Reward_Failed_Page, false);
}

void DiceController::GiveStaminaReward() {
  randomHeartIncrementCount = engine().random().range(5, 16);
  setText(GotStaminaRewardPageStaminaCountText, randomHeartIncrementCount);
  IncrementStaminaVirtualCurrency();
  setShown(Got_Stamina_Reward_Page, true);
  setShown(Claim_Staminas_Button_Loading_Image, true);
  setShown(Stamina_Reward_Page, false);
  setShown(PlayButton_Enable_Disable, true);
  startTask("ClaimStaminaButtonfunctionWait", ClaimStaminaButtonfunctionWait());
}

engine::Task DiceController::ClaimStaminaButtonfunctionWait() {
  // The claim stays in its waiting state until the backend has confirmed the credit.
  co_await engine::until([this] { return staminaBalance > 0; });
  setShown(Claim_Staminas_Button_Loading_Image, false);
  setShown(Claim_Staminas_Button_Text, true);
  setInteractable(ClaimStaminasButton, true);
}

void DiceController::ClaimStaminaButton() {
  setShown(Got_Stamina_Reward_Page, false);
  setShown(Stamina_Reward_Page, true);
  setText(staminaCountText, staminaBalance);
  staminaBalance = 0;
  PlayCoinWinSound();
  if (auto* device = engine().services()->device)
    device->toast("successfylly credited " + std::to_string(randomHeartIncrementCount) + " hearts");
  setShown(Claim_Staminas_Button_Loading_Image, false);
  setShown(Claim_Staminas_Button_Text, false);
  setInteractable(ClaimStaminasButton, false);
}

engine::Task DiceController::PlayButtonsShowingWaitOnStart() {
  setShown(PlayButton_Enable_Disable, false);
  co_await engine::seconds(2);
  setShown(PlayButton_Enable_Disable, true);
}

engine::Task DiceController::PreviousDiceDotCountFunction() {
  spawnDie();
  // The opening throw is not judged; it only gives the first round its reference face.
  co_await engine::seconds(2.7);
  previousDiceDotCount = DiceDotCount;
}

engine::Task DiceController::NextThrowWait() {
  co_await engine::seconds(2.7);
  setShown(PlayButton_Enable_Disable, true);
}

engine::Task DiceController::HiButtonPointUpdateWait() {
  co_await engine::seconds(2.7);
  judge(Bet::Hi);
}

engine::Task DiceController::LoBottunPointUpdateWait() {
  co_await engine::seconds(2.7);
  judge(Bet::Lo);
}

engine::Task DiceController::HideIndicatorDotOnLosingTheRound() {
  co_await engine::seconds(0.7);
  hideIndicatorDots();
}

engine::Task DiceController::HideWinningClickyImageAfterSomeTime() {
  co_await engine::seconds(0.3);
  setShown(Winning_Clicky_Image, true);
  co_await engine::seconds(1.5);
  setShown(Winning_Clicky_Image, false);
}

engine::Task DiceController::DoActionWhenGameIsOver() {
  co_await engine::seconds(0.35);
  if (auto* device = engine().services()->device) device->vibrate(40);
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
}

}  // namespace hilo::game
