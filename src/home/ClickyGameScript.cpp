/*
 * Runs a short tapping game that costs one clicky point and pays one coin per tap. Starting reads
 * the balances and then refuses, offers a rewarded video or begins the game. The first tap starts
 * the countdown, whose end requests the payout, shows the claim image and brings an interstitial;
 * claiming frees the start and close buttons again. The tap count and time left are shared between
 * the tap and countdown tasks, and the counts of granted and played games are kept in the store.
 */
#include "home/ClickyGameScript.h"

#include <string>

#include "engine/Runtime.h"
#include "game/DiceController.h"
#include "game/DiceVisibilityScript.h"
#include "game/PendingVideoFlags.h"
#include "platform/Ads.h"
#include "platform/Backend.h"
#include "platform/Services.h"
#include "platform/Store.h"
#include "shared/BalanceChange.h"
#include "shared/Currency.h"
#include "shared/Widgets.h"

namespace hilo::game {

namespace {

using shared::setInteractable;
using shared::setShown;
using shared::setText;

// Both keys are stored names, odd spelling included: changing a letter would leave the counts
// already saved on a device unread.
constexpr const char* kGrantedKey =
    "SaveNumberOfTimesUserIsAllowedToPlayClickyGameWithoutWatchingVideoAdsKey";
constexpr const char* kPlayedKey = "SaveUserPlayedClickyGameWithoutWtchingVideoAdsKey";

}  // namespace

// pendingVideoOwner finds active objects only, so a feature that is inactive at this moment leaves
// its field null.
void ClickyGameScript::awake() {
  auto& s = scene();
  ado = object().get<engine::AudioSource>();
  diceController = s.findObjectOfType<DiceController>();
  dailyCheckInScript = pendingVideoOwner(s, VideoFeature::DailyCheckIn);
  hourlyCheckInScript = pendingVideoOwner(s, VideoFeature::HourlyCheckIn);
  videoOffers1Script = pendingVideoOwner(s, VideoFeature::VideoOffers1);
  videoOffers2Script = pendingVideoOwner(s, VideoFeature::VideoOffers2);
  bonusPageScript = pendingVideoOwner(s, VideoFeature::BonusPage);
}

// The order matters: starting the game adds one to the played count, and the new grant then sets
// it back to 0. The game the video paid for is therefore not charged to the grant; the other way
// round, a grant of 1 would be used up at once.
void ClickyGameScript::rewardedVideoCompleted() {
  setShown(Watch_Ad_For_Start_Clicky_Game_Page, false);
  UserPermitedToPlayClickyGameFunction();
  SaveNumberOfTimesUserIsAllowedToPlayClickyGameWithoutWatchingVideoAdsFunction();
}

bool ClickyGameScript::coversTable() const {
  return Clicky_Game_Page && Clicky_Game_Page->activeSelf();
}

void ClickyGameScript::start() {
  isWatchAdForStartClickyGameButtonClicked = false;
  setShown(Clicky_Game_Page, false);
  setShown(Time_Count_Timer, false);
  setInteractable(Clicky_Button, false);
  for (auto* page : {Clicky_Game_Collectable_Coin_Image, No_Clicky_Points_Page, Showing_Ads_Page,
                     Watch_Ad_For_Start_Clicky_Game_Page})
    setShown(page, false);
}

// Start and close go together: both are off from the start of a game until the claim, so the page
// cannot be closed with its button in mid-game.
void ClickyGameScript::setStartAndClose(bool on) {
  setInteractable(Start_Playing_Clicky_Game_Button, on);
  setInteractable(Close_Clicky_Game_Page_Button, on);
}

// The script found here is kept because closing the page uses the same one to bring the die back.
void ClickyGameScript::OpenClickyPageButton() {
  diceVisibilityScript = scene().findObjectOfType<DiceVisibilityScript>();
  if (diceVisibilityScript) diceVisibilityScript->DiceInvisible();
  setShown(Clicky_Game_Page, true);
}

void ClickyGameScript::CloseClickyPageButton() {
  startTask("CloseClickyPageButtonFuction", CloseClickyPageButtonFuction());
}

engine::Task ClickyGameScript::CloseClickyPageButtonFuction() {
  if (diceController) diceController->ShowInterstitialAdsOnTransition();
  co_await engine::seconds(0.25);
  setShown(Clicky_Game_Page, false);
  if (diceVisibilityScript) diceVisibilityScript->DiceVisible();
}

// Locked before the balance read goes out, so a second press cannot start a second game while the
// answer is pending.
void ClickyGameScript::StartPlayingClickyGameButton() {
  setInteractable(Start_Playing_Clicky_Game_Button, false);
  CheckStartPlayingClickyGame();
}

// Three gates in order: at least one clicky point, then the coin threshold, then the games left in
// the grant. The point check comes first, so nobody is offered a video for a game they cannot pay
// for.
void ClickyGameScript::CheckStartPlayingClickyGame() {
  auto& backend = engine().services().backend;
  backend.getInventory(
      lifetime(),
      [this](const platform::Balances& b) {
        userCoinValue = currency::balanceOf(b, currency::kCoins);
        if (currency::balanceOf(b, currency::kClickyPoints) < 1) {
          UserPermitedIsNotToPlayClickyGameFunction();
          return;
        }
        // The threshold itself already counts as rich enough: with 50 configured, 49 coins start
        // the game directly and 50 go on to the grant check.
        if (userCoinValue < ShowWatchAdForStartClickyGameWhenUserHaveMoreThanThatCoins) {
          setShown(Watch_Ad_For_Start_Clicky_Game_Page, false);
          UserPermitedToPlayClickyGameFunction();
          return;
        }
        auto& store = engine().services().store;
        numberOfTimesUserIsAllowedToPlayClickyGameWithoutWatchingVideoAds =
            store.getInt(kGrantedKey);
        userPlayedClickyGameWithoutWtchingVideoAds = store.getInt(kPlayedKey);
        // With a grant of 3, played counts of 0, 1 and 2 start a game; the next attempt finds 3
        // and gets the video offer.
        if (userPlayedClickyGameWithoutWtchingVideoAds >=
            numberOfTimesUserIsAllowedToPlayClickyGameWithoutWatchingVideoAds) {
          // The start button stays disabled until the offer is closed or a video starts a game.
          setShown(Watch_Ad_For_Start_Clicky_Game_Page, true);
          return;
        }
        UserPermitedToPlayClickyGameFunction();
      },
      [this](const platform::BackendError& e) { shared::logFailure(*this, "getInventory", e); });
}

void ClickyGameScript::UserPermitedIsNotToPlayClickyGameFunction() {
  setShown(No_Clicky_Points_Page, true);
  setInteractable(Start_Playing_Clicky_Game_Button, true);
}

// Sets the clock but does not run it: the countdown waits for the first tap, so the player may
// take any time before it.
void ClickyGameScript::UserPermitedToPlayClickyGameFunction() {
  timeLeft = 3;
  setText(timeCountText, timeLeft);
  setInteractable(Clicky_Button, true);
  setShown(Time_Count_Timer, true);
  DecremenOnetClickyPointsVirtualCurrency();
  setStartAndClose(false);
  ++userPlayedClickyGameWithoutWtchingVideoAds;
  engine().services().store.setInt(kPlayedKey, userPlayedClickyGameWithoutWtchingVideoAds);
}

void ClickyGameScript::
    SaveNumberOfTimesUserIsAllowedToPlayClickyGameWithoutWatchingVideoAdsFunction() {
  // The upper end is exclusive, so the grant is 1, 2 or 3 games.
  numberOfTimesUserIsAllowedToPlayClickyGameWithoutWatchingVideoAds = engine().random().range(1, 4);
  userPlayedClickyGameWithoutWtchingVideoAds = 0;
  auto& store = engine().services().store;
  store.setInt(kGrantedKey, numberOfTimesUserIsAllowedToPlayClickyGameWithoutWatchingVideoAds);
  store.setInt(kPlayedKey, userPlayedClickyGameWithoutWtchingVideoAds);
}

void ClickyGameScript::DecremenOnetClickyPointsVirtualCurrency() {
  // A failed debit is only logged: the game goes on.
  shared::changeBalance(*this, currency::kClickyPoints, -1,
                        [this](const platform::CurrencyResult& r) {
                          if (!diceController) return;
                          setText(diceController->clickyPointCountText, r.balance);
                          setText(diceController->clickyPointsRemainingCountText, r.balance);
                        });
}

void ClickyGameScript::ClickyButton() {
  startTask(ClickyButtonFuction());
}

// The tap is counted before the lock and its wait, so the number shown rises at once. Each tap
// runs as its own task, and several may be waiting together.
engine::Task ClickyGameScript::ClickyButtonFuction() {
  if (ado) ado->playOneShot(Button_Click_Sound_1);
  ++clickyButtonClicksCount;
  setText(Click_Count_Text, clickyButtonClicksCount);
  // Works for every game because the payout sets the count back to 0, which makes the next game's
  // first tap number 1 again.
  if (clickyButtonClicksCount == 1) startTask("LoseTime", LoseTime());
  if (timeLeft >= 0) {
    setInteractable(Clicky_Button, false);
    // Only the latest tap ends the lock: an older tap's wait (one still locked when its game
    // ended, say) would otherwise unlock the next game's button mid-lock, a tap more each time.
    const int tap = ++tapSerial_;
    // The lock limits the pace: at 0.2 seconds a tap, a countdown of 2.4 seconds has room for
    // about twelve.
    co_await engine::seconds(0.2);
    if (tap == tapSerial_) setInteractable(Clicky_Button, true);
  }
  // Checked again after the wait, since the countdown may have ended meanwhile and the line above
  // would have reopened the button.
  if (timeLeft <= 0) setInteractable(Clicky_Button, false);
}

engine::Task ClickyGameScript::LoseTime() {
  for (;;) {
    co_await engine::seconds(0.8);
    --timeLeft;
    setText(timeCountText, timeLeft);
    if (timeLeft > 0) continue;
    setInteractable(Clicky_Button, false);
    stopTask("LoseTime");
    IncrementCoinsVirtualCurrencyByPayingClickyGame();
    startTask("WaitSometimesAndShowAds", WaitSometimesAndShowAds());
    co_return;
  }
}

// The answer and the player's claim may come in either order. Say 7 taps bring the balance to 47:
// if the answer is first, coinBalance holds 47 until the claim shows it; if the claim is first,
// the text stays as it is and the answer writes 47 itself.
void ClickyGameScript::IncrementCoinsVirtualCurrencyByPayingClickyGame() {
  // Copied because the counter is zeroed below, while the request and the collectable text need
  // the number of this game.
  const int taps = clickyButtonClicksCount;
  // Both flags are reset before the request goes out, so an answer or claim from the previous game
  // cannot decide how this one is shown.
  payoutAnswered_ = false;
  claimedBeforeAnswer_ = false;
  shared::changeBalance(*this, currency::kCoins, taps, [this](const platform::CurrencyResult& r) {
    coinBalance = r.balance;
    payoutAnswered_ = true;
    // Claimed already: the coin text takes the balance now instead of a made-up 0.
    if (claimedBeforeAnswer_ && diceController) {
      setText(diceController->coinCountText, coinBalance);
      coinBalance = 0;
      claimedBeforeAnswer_ = false;
    }
  });
  setText(clickyGameCollectableCoinText, taps);
  setShown(Clicky_Game_Collectable_Coin_Image, true);
  clickyButtonClicksCount = 0;
}

// Credits nothing itself: the coins were requested when the countdown ended. The claim only
// updates the display and reopens start and close.
void ClickyGameScript::ClickyGameCoinClaimButton() {
  // Only a balance the backend returned is shown; without one the coin text keeps its value.
  if (payoutAnswered_ && diceController) setText(diceController->coinCountText, coinBalance);
  claimedBeforeAnswer_ = !payoutAnswered_;
  coinBalance = 0;
  setShown(Clicky_Game_Collectable_Coin_Image, false);
  setStartAndClose(true);
  if (diceController) diceController->PlayCoinWinSound();
}

engine::Task ClickyGameScript::WaitSometimesAndShowAds() {
  auto& ads = engine().services().ads;
  // userCoinValue is the balance read before the game started, so the coins just won do not count
  // towards this threshold.
  if (showQuickClickyGameAds && userCoinValue >= ShowQuickClickyGameAdsByUserCoinValue) {
    ads.showVideo(platform::kPlacementInterstitial);
    co_return;
  }
  setShown(Showing_Ads_Page, true);
  co_await engine::seconds(0.75);
  ads.showVideo(platform::kPlacementInterstitial);
  co_await engine::seconds(0.1);
  setShown(Showing_Ads_Page, false);
}

// Leaves the game page directly, without the interstitial and the delay of the ordinary close
// button.
void ClickyGameScript::BackFromClickyGameOkButton() {
  setShown(No_Clicky_Points_Page, false);
  setShown(Clicky_Game_Page, false);
  if (auto* visibility = scene().findObjectOfType<DiceVisibilityScript>())
    visibility->DiceVisible();
}

// Start was disabled by the press that led to this offer; without this the player could not try
// again.
void ClickyGameScript::CloseWatchAdForStartClickyGameButton() {
  setShown(Watch_Ad_For_Start_Clicky_Game_Page, false);
  setStartAndClose(true);
}

void ClickyGameScript::WatchAdForStartClickyGameButton() {
  // The claim has to come before the video is shown: the flag is what leads the video's answer
  // back to rewardedVideoCompleted.
  claimPendingVideo(scene(), VideoFeature::ClickyGame);
  engine().services().ads.showRewardedVideo(platform::kPlacementRewarded);
}

// The payout flags and the tap serial are left out of the table: they are working state that the
// code sets during a game.
void ClickyGameScript::describe(engine::FieldTable& f) {
  HILO_FIELD(f, diceController);
  HILO_FIELD(f, diceVisibilityScript);
  HILO_FIELD(f, dailyCheckInScript);
  HILO_FIELD(f, hourlyCheckInScript);
  HILO_FIELD(f, videoOffers1Script);
  HILO_FIELD(f, videoOffers2Script);
  HILO_FIELD(f, bonusPageScript);
  HILO_FIELD(f, Button_Click_Sound_1);
  HILO_FIELD(f, ado);
  HILO_FIELD(f, timeCountText);
  HILO_FIELD(f, clickyGameCollectableCoinText);
  HILO_FIELD(f, timeLeft);
  HILO_FIELD(f, Clicky_Game_Page);
  HILO_FIELD(f, Time_Count_Timer);
  HILO_FIELD(f, Clicky_Game_Collectable_Coin_Image);
  HILO_FIELD(f, No_Clicky_Points_Page);
  HILO_FIELD(f, Showing_Ads_Page);
  HILO_FIELD(f, Watch_Ad_For_Start_Clicky_Game_Page);
  HILO_FIELD(f, Clicky_Button);
  HILO_FIELD(f, Start_Playing_Clicky_Game_Button);
  HILO_FIELD(f, Close_Clicky_Game_Page_Button);
  HILO_FIELD(f, Click_Count_Text);
  HILO_FIELD(f, showQuickClickyGameAds);
  HILO_FIELD(f, ShowQuickClickyGameAdsByUserCoinValue);
  HILO_FIELD(f, ShowWatchAdForStartClickyGameWhenUserHaveMoreThanThatCoins);
  HILO_FIELD(f, isWatchAdForStartClickyGameButtonClicked);
  HILO_FIELD(f, clickyButtonClicksCount);
  HILO_FIELD(f, coinBalance);
  HILO_FIELD(f, userCoinValue);
  HILO_FIELD(f, numberOfTimesUserIsAllowedToPlayClickyGameWithoutWatchingVideoAds);
  HILO_FIELD(f, userPlayedClickyGameWithoutWtchingVideoAds);
  HILO_HANDLER(f, OpenClickyPageButton);
  HILO_HANDLER(f, CloseClickyPageButton);
  HILO_HANDLER(f, StartPlayingClickyGameButton);
  HILO_HANDLER(f, ClickyButton);
  HILO_HANDLER(f, ClickyGameCoinClaimButton);
  HILO_HANDLER(f, BackFromClickyGameOkButton);
  HILO_HANDLER(f, CloseWatchAdForStartClickyGameButton);
  HILO_HANDLER(f, WatchAdForStartClickyGameButton);
}

}  // namespace hilo::game
