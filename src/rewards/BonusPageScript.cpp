/*
 * Counts throws in the store, opens the bonus page on a win and pays 100 coins once the return
 * from the ad passes its checks. A throw saves a new count, a coin credit may open the page, and
 * the watch button claims the pending video before the ad shows. The ad's callbacks then set the
 * watching and tapped flags, a pause records the time and the number of apps, and the next focus
 * starts a task that judges them. The stored count drops to 0 on a grant or a confirmed cancel,
 * but not on failed steps.
 */
#include "rewards/BonusPageScript.h"

#include <algorithm>
#include <string>

#include "engine/Runtime.h"
#include "game/DiceController.h"
#include "game/DiceVisibilityScript.h"
#include "game/PendingVideoFlags.h"
#include "platform/Ads.h"
#include "platform/Device.h"
#include "platform/Services.h"
#include "platform/Store.h"
#include "rewards/DailyCheckInScript.h"
#include "rewards/HourlyCheckInScript.h"
#include "rewards/VideoOffers1Script.h"
#include "rewards/VideoOffers2Script.h"
#include "shared/BalanceChange.h"
#include "shared/Currency.h"
#include "shared/Texts.h"
#include "shared/Widgets.h"

namespace hilo::game {

namespace {

using shared::setShown;
using shared::setText;

// Players' counts are kept under this key between sessions; with another key they would start
// again from 0.
constexpr const char* kBonusPageCountKey = "BonusPageCountKey";
// The two task names serve both startTask and taskRunning. A guard works only while both use the
// same name.
constexpr const char* kReturnTask = "CheckBonusStepsOnReturn";
constexpr const char* kGrantTask = "AfterClickingBonusRewardedVideoAd";

}  // namespace

// DiceVisibilityScript is not looked up here but at each opening of the page, because every throw
// spawns a new die.
void BonusPageScript::awake() {
  auto& s = scene();
  diceController = s.findObjectOfType<DiceController>();
  dailyCheckInScript = s.findObjectOfType<DailyCheckInScript>();
  hourlyCheckInScript = s.findObjectOfType<HourlyCheckInScript>();
  videoOffers1Script = s.findObjectOfType<VideoOffers1Script>();
  videoOffers2Script = s.findObjectOfType<VideoOffers2Script>();
  clickyGameScript = pendingVideoOwner(s, VideoFeature::ClickyGame);
}

// The throw count is left as it is, so a failed ad does not empty the indicator.
void BonusPageScript::rewardedVideoFailed() {
  setShown(Failed_To_Complete_Bonus_Steps_Page, true);
}

void BonusPageScript::start() {
  for (auto* page : {Bonus_Page_Showing_Indicator_Info_Image, Bonus_Cancel_Page, Please_Wait_Page,
                     Failed_To_Complete_Bonus_Steps_Page, Bonus_Rewarded_Video_Ad_page})
    setShown(page, false);
  // With these flags down, a focus event before the next video ends the return check at its first
  // line.
  isBonusRewardedVideoAdButtonClicked = false;
  isPlayerWatchingBonusRewardedVideoAd = false;
  isPlayerClickedBonusRewardedVideoAd = false;
  // The bar's note says why the bonus never opens where apps cannot be seen.
  if (Bonus_Page_Showing_Indicator_Info_Image && !engine().services().device.knowsInstalledApps())
    Bonus_Page_Showing_Indicator_Info_Image->layout.label = shared::text("bonus.needsApp");
  startTask("IndicatorRefreshWaitOnStart", IndicatorRefreshWaitOnStart());
}

// Until this second has passed the bar shows what the scene gave it, unless a throw or a win
// refreshes it sooner.
engine::Task BonusPageScript::IndicatorRefreshWaitOnStart() {
  co_await engine::seconds(1);
  RefreshBonusPageIndicator();
}

void BonusPageScript::RefreshBonusPageIndicator() {
  // Read before the widget test, because ShowBonusRewardedVideoAdPage needs the fresh count even
  // in a scene without the bar.
  bonusPageCount = engine().services().store.getInt(kBonusPageCountKey);
  if (!BonusPageShowingIndicatorFillBarImage) return;
  // A threshold of zero or less means the indicator is always full.
  const float fill = Show_RVA_Bonus_Page > 0 ? static_cast<float>(bonusPageCount) /
                                                   static_cast<float>(Show_RVA_Bonus_Page)
                                             : 1.0f;
  // The count goes on rising past the threshold: with a threshold of 10, 3 throws give 0.3, while
  // 15 give 1.5, which is cut to 1.
  BonusPageShowingIndicatorFillBarImage->fillAmount = std::clamp(fill, 0.0f, 1.0f);
}

void BonusPageScript::SaveBonusPageCount(int count) {
  bonusPageCount = count;
  // Must come before the refresh, which reads the count back from the store and would otherwise
  // restore the old one.
  engine().services().store.setInt(kBonusPageCountKey, count);
  RefreshBonusPageIndicator();
}

// With 7 in the store and the member still 0, a throw gives 8, not 1.
void BonusPageScript::IncrementBonusPageCount() {
  // From the store: a throw before the start's refresh must not count from 0.
  SaveBonusPageCount(engine().services().store.getInt(kBonusPageCountKey) + 1);
}

// Two separate ways lead to the page: a full indicator with enough coins, or the fourth call with
// coins just above the threshold. If both apply in one call, the second OpenBonusPage returns at
// once because the page is already up.
void BonusPageScript::ShowBonusRewardedVideoAdPage() {
  RefreshBonusPageIndicator();
  const int threshold = Show_RVA_Bonus_Page_When_User_Have_More_Than_That_Coins;
  // Without a dice controller the player counts as having 0 coins.
  const int coins = diceController ? diceController->coinsHolder : 0;
  if (bonusPageCount >= Show_RVA_Bonus_Page && coins >= threshold) OpenBonusPage();
  // Just above the coin threshold every fourth win opens the page, whatever the throw count.
  // In 64 bits, so a threshold near the top of the range cannot wrap.
  const long long above = static_cast<long long>(coins) - threshold;
  // With a threshold of 200 this covers 201 to 219 coins; 200 and 220 are outside. Leaving the
  // range does not reset the counter, so the four calls need not follow each other.
  if (above > 0 && above < 20) {
    ++ifUserSkipBonusPageWhenUserHaveMoreThanThatCoinsCoint;
    if (ifUserSkipBonusPageWhenUserHaveMoreThanThatCoinsCoint >= 4) {
      OpenBonusPage();
      ifUserSkipBonusPageWhenUserHaveMoreThanThatCoinsCoint = 0;
    }
  }
}

void BonusPageScript::OpenBonusPage() {
  // A page that is already open is left alone, so later credits of the same win do not hide the
  // die again.
  if (Bonus_Rewarded_Video_Ad_page && Bonus_Rewarded_Video_Ad_page->activeSelf()) return;
  // Earned by one new app: where the installed apps cannot be seen, never offered.
  if (!engine().services().device.knowsInstalledApps()) return;
  // The pointer is kept after the search, so that cancelling can show the same die again.
  diceVisibilityScript = scene().findObjectOfType<DiceVisibilityScript>();
  if (diceVisibilityScript) diceVisibilityScript->DiceInvisible();
  setShown(Bonus_Rewarded_Video_Ad_page, true);
}

void BonusPageScript::WatchBonusRewardedVideoAdButton() {
  // Has to precede the ad: the pause handler and the return check both do nothing unless this
  // video's pending flag is set.
  claimPendingVideo(scene(), VideoFeature::BonusPage);
  // The watching and tapped flags and the time away belong to this video, not an earlier one.
  isPlayerWatchingBonusRewardedVideoAd = false;
  isPlayerClickedBonusRewardedVideoAd = false;
  lastMinimize.reset();
  // Comes last, because the ad's callbacks set the flags just cleared; clearing them afterwards
  // could lose a showing or a tap.
  engine().services().ads.showRewardedVideo(platform::kPlacementRewarded);
}

void BonusPageScript::ShowBonusCancelPageButton() {
  setShown(Bonus_Cancel_Page, true);
}

void BonusPageScript::YesCancelBonusRewardedVideoAdPageButton() {
  // Giving up costs the filled indicator: the player has to throw the full number again.
  SaveBonusPageCount(0);
  setShown(Bonus_Rewarded_Video_Ad_page, false);
  setShown(Bonus_Cancel_Page, false);
  if (diceVisibilityScript) diceVisibilityScript->DiceVisible();
}

void BonusPageScript::NoHideBonusCancelPageButton() {
  setShown(Bonus_Cancel_Page, false);
}

void BonusPageScript::HideFailedToCompleteBonusStepsPageButton() {
  setShown(Failed_To_Complete_Bonus_Steps_Page, false);
}

void BonusPageScript::OpenBonusPageShowingIndicatorInfoImageButton() {
  if (Bonus_Page_Showing_Indicator_Info_Image)
    setShown(Bonus_Page_Showing_Indicator_Info_Image,
             !Bonus_Page_Showing_Indicator_Info_Image->activeSelf());
}

int BonusPageScript::installedAppCount() const {
  return engine().services().device.installedAppCount();
}

void BonusPageScript::onApplicationPause(bool paused) {
  // Resuming is ignored here because the focus event handles the return. Pauses without a pending
  // bonus video record nothing.
  if (!paused || !isBonusRewardedVideoAdButtonClicked) return;
  away_.paused(engine().services().clock.localNow());
  // Another pause with the same video still pending replaces this number, so the new app must then
  // be installed after that later pause.
  totalNumberOfAppsAreInstalledInPlayerDeviceBeforePause = installedAppCount();
}

void BonusPageScript::onApplicationFocus(bool focused) {
  // One check a return: a second focus event during the wait must not judge (and pay) again.
  if (!focused || taskRunning(kReturnTask)) return;
  startTask(kReturnTask, CheckBonusStepsOnReturn());
}

// Judges one return from the ad and ends in either the grant or the failure page. A focus without
// a pending video that was seen showing leaves before any page appears.
engine::Task BonusPageScript::CheckBonusStepsOnReturn() {
  if (!isBonusRewardedVideoAdButtonClicked || !isPlayerWatchingBonusRewardedVideoAd) co_return;
  setShown(Please_Wait_Page, true);
  // These seconds also help the player: about 74 s away plus 1.3 s here passes the 75 s limit,
  // while 73 s does not.
  co_await engine::seconds(1.3);
  setShown(Please_Wait_Page, false);
  // Measured after the wait, so the wait counts toward the time away.
  away_.focused(engine().services().clock.localNow());
  totalNumberOfAppsAreInstalledInPlayerDeviceAfterFocus = installedAppCount();
  // Ends the pending video too; without a pause since it was asked for, nothing was away.
  const bool awayLongEnough = away_.judge(kSecondsAwayNeeded);
  // The time away is judged in its own statement above, so it runs even if another condition
  // fails. The app count must rise by exactly one: from 40, 41 passes, while 40 and 42 both fail.
  const bool earned = awayLongEnough && isPlayerWatchingBonusRewardedVideoAd &&
                      isPlayerClickedBonusRewardedVideoAd &&
                      totalNumberOfAppsAreInstalledInPlayerDeviceAfterFocus ==
                          totalNumberOfAppsAreInstalledInPlayerDeviceBeforePause + 1;
  if (earned)
    AfterClickingBonusRewardedVideoAdFunction();
  else
    setShown(Failed_To_Complete_Bonus_Steps_Page, true);
  // Cleared on success and on failure, so the next focus event cannot judge this video again;
  // another attempt has to start at the watch button.
  isBonusRewardedVideoAdButtonClicked = false;
  isPlayerWatchingBonusRewardedVideoAd = false;
  isPlayerClickedBonusRewardedVideoAd = false;
}

void BonusPageScript::AfterClickingBonusRewardedVideoAdFunction() {
  // One grant at a time: the bonus is paid once per completed set of steps.
  if (taskRunning(kGrantTask)) return;
  startTask(kGrantTask, AfterClickingBonusRewardedVideoAd());
}

engine::Task BonusPageScript::AfterClickingBonusRewardedVideoAd() {
  // Saved before the wait, so the store already holds the bonus as used while the please-wait page
  // is up.
  SaveBonusPageCount(0);
  // The failure page may still be open from an earlier attempt when the grant is started through
  // its handler.
  setShown(Failed_To_Complete_Bonus_Steps_Page, false);
  setShown(Please_Wait_Page, true);
  co_await engine::seconds(2.6);
  setShown(Please_Wait_Page, false);
  setShown(Bonus_Rewarded_Video_Ad_page, false);
  // The die stays hidden until the next throw spawns a new one.
  IncrementBonusCoinsVirtualCurrency();
}

// The text takes the balance from the answer instead of adding 100 to what is on screen, and the
// sound and toast also wait for that answer.
void BonusPageScript::IncrementBonusCoinsVirtualCurrency() {
  shared::changeBalance(
      *this, currency::kCoins, kBonusCoins, [this](const platform::CurrencyResult& r) {
        if (diceController) {
          setText(diceController->coinCountText, r.balance);
          diceController->PlayCoinWinSound();
        }
        engine().services().device.toast(
            shared::text("toast.bonusCredited", {{"coins", std::to_string(kBonusCoins)}}));
      });
}

void BonusPageScript::describe(engine::FieldTable& f) {
  HILO_FIELD(f, diceVisibilityScript);
  HILO_FIELD(f, dailyCheckInScript);
  HILO_FIELD(f, hourlyCheckInScript);
  HILO_FIELD(f, videoOffers1Script);
  HILO_FIELD(f, videoOffers2Script);
  HILO_FIELD(f, clickyGameScript);
  HILO_FIELD(f, Watch_Bonus_Rewarded_Video_Ad_Button);
  HILO_FIELD(f, Close_Bonus_Rewarded_Video_Ad_PageButton);
  HILO_FIELD(f, Bonus_Page_Showing_Indicator_Info_Image);
  HILO_FIELD(f, Bonus_Rewarded_Video_Ad_page);
  HILO_FIELD(f, Failed_To_Complete_Bonus_Steps_Page);
  HILO_FIELD(f, Please_Wait_Page);
  HILO_FIELD(f, Bonus_Cancel_Page);
  HILO_FIELD(f, diceController);
  // Nothing in this class assigns the two configured thresholds. Left at 0, the first means an
  // always full indicator and the second lets a player with no coins qualify.
  HILO_FIELD(f, Show_RVA_Bonus_Page);
  HILO_FIELD(f, Show_RVA_Bonus_Page_When_User_Have_More_Than_That_Coins);
  HILO_FIELD(f, isBonusRewardedVideoAdButtonClicked);
  HILO_FIELD(f, isPlayerWatchingBonusRewardedVideoAd);
  HILO_FIELD(f, isPlayerClickedBonusRewardedVideoAd);
  HILO_FIELD(f, BonusPageShowingIndicatorFillBarImage);
  HILO_FIELD(f, bonusPageCount);
  HILO_FIELD(f, ifUserSkipBonusPageWhenUserHaveMoreThanThatCoinsCoint);
  HILO_FIELD(f, minimizedSeconds);
  HILO_FIELD(f, totalNumberOfAppsAreInstalledInPlayerDeviceBeforePause);
  HILO_FIELD(f, totalNumberOfAppsAreInstalledInPlayerDeviceAfterFocus);
  HILO_HANDLER(f, WatchBonusRewardedVideoAdButton);
  HILO_HANDLER(f, ShowBonusCancelPageButton);
  HILO_HANDLER(f, YesCancelBonusRewardedVideoAdPageButton);
  HILO_HANDLER(f, NoHideBonusCancelPageButton);
  HILO_HANDLER(f, HideFailedToCompleteBonusStepsPageButton);
  HILO_HANDLER(f, OpenBonusPageShowingIndicatorInfoImageButton);
  // Reachable by tools only; scene content binds no button to it.
  HILO_HANDLER(f, AfterClickingBonusRewardedVideoAdFunction);
}

}  // namespace hilo::game
