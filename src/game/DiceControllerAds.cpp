/*
 * Handles the hub's ads: it preloads them, decides when an interstitial may show and passes the
 * rewarded video's events on to the features waiting for them. A feature marks itself with a
 * pending flag before the video is shown; each later event goes through eachPendingVideo() to the
 * owners whose flag is set, and the final answer then clears flags. Interstitials follow two
 * separate rules, one based on the time of day and one on a stored count of transitions.
 */
#include "game/DiceController.h"

#include "engine/Runtime.h"
#include "game/DiceVisibilityScript.h"
#include "game/PendingVideoFlags.h"
#include "platform/Ads.h"
#include "platform/Clock.h"
#include "platform/Device.h"
#include "platform/Services.h"
#include "platform/Store.h"
#include "shared/StoreKeys.h"
#include "shared/Texts.h"
#include "shared/TimeOfDay.h"
#include "shared/Widgets.h"

namespace hilo::game {

using shared::setShown;
using shared::setText;

// Enabling follows awake(), so videoOwners_ is filled before the first ad event can arrive.
void DiceController::onEnable() {
  engine().services().ads.subscribe(*this);
}

// Pairs with onEnable(): without it the ad service would keep a listener that may be destroyed
// with its scene.
void DiceController::onDisable() {
  engine().services().ads.unsubscribe(*this);
}

void DiceController::LoadAds() {
  auto& ads = engine().services().ads;
  ads.requestBanner();
  ads.loadInterstitial(platform::kPlacementInterstitial);
  ads.loadVideo(platform::kPlacementInterstitial);
  ads.loadVideo(platform::kPlacementVideoInterstitial);
  ads.loadRewardedVideo(platform::kPlacementRewarded);
}

// The flag has to be claimed before the video is requested, since its events reach only owners
// with a set flag.
void DiceController::PlayAdsButton() {
  claimPendingVideo(scene(), VideoFeature::Stamina);
  engine().services().ads.showRewardedVideo(platform::kPlacementRewarded);
}

// Seconds since local midnight, read back from the formatted local time; text that does not parse
// counts as 0.
double DiceController::timeOfDay() const {
  const auto now = engine().services().clock.localNow();
  return shared::timeOfDaySeconds(shared::localDateTimeText(now)).value_or(0);
}

void DiceController::GetInitialSystemTimeInSecondsForShowingInterstitialAdsWhenUserLooseTheRound() {
  initialSystemTimeInSecondsForShowingInterstitialAdsWhenUserLooseTheRound = timeOfDay();
}

// Shows the ad once 30 seconds have passed since the reference: with a reference of 36000, a call
// at 36029 returns and one at 36030 shows it.
void DiceController::InterstitialAdShowing() {
  systemTimeInSecondsForShowingInterstitialAdsWhenUserLooseTheRound = timeOfDay();
  // A time of day, not a date: the reference is not moved by showing, only by a closed video.
  if (systemTimeInSecondsForShowingInterstitialAdsWhenUserLooseTheRound <
      initialSystemTimeInSecondsForShowingInterstitialAdsWhenUserLooseTheRound + 30)
    return;
  engine().services().ads.showVideo(platform::kPlacementVideoInterstitial);
}

// Shows an ad on every sixth call. Starting from 0, five calls store 1 to 5 and return; the sixth
// reads 5, stores 0 and shows the video. The count lives in the store, so it carries over between
// visits.
void DiceController::ShowInterstitialAdsOnTransition() {
  auto services = engine().services();
  showInterstitialAdsOnTransitionCount = services.store.getInt(keys::kTransitionAdCount);
  if (showInterstitialAdsOnTransitionCount < 5) {
    services.store.setInt(keys::kTransitionAdCount, showInterstitialAdsOnTransitionCount + 1);
    return;
  }
  services.store.setInt(keys::kTransitionAdCount, 0);
  services.ads.showVideo(platform::kPlacementInterstitial);
}

// Skips features that the scene lacks. Each flag is read just before its owner is told, so a
// callback that changes a later owner's flag affects the same pass. The template is defined here,
// so only this file can call it.
template <class F>
void DiceController::eachPendingVideo(F&& tell) {
  for (auto* owner : videoOwners_)
    if (owner && owner->pendingVideo()) tell(*owner);
}

void DiceController::OnAdAvailable(const platform::AdEvent& e) {
  auto& ads = engine().services().ads;
  if (e.adType == platform::kAdBanner && ads.isBannerReady()) ads.showBanner();
}

// Does not look at the pending flags, so the toast appears even when no feature is waiting.
void DiceController::OnAdNotAvailable(const platform::AdEvent& e) {
  if (e.adType != platform::kAdRewarded || e.placement != platform::kPlacementRewarded) return;
  engine().services().device.toast(shared::text("toast.noVideos"));
}

void DiceController::OnAdWillDisplay(const platform::AdEvent& e) {
  if (e.adType == platform::kAdRewarded && e.placement == platform::kPlacementRewarded)
    eachPendingVideo([](PendingVideoOwner& o) { o.rewardedVideoShowing(); });
}

void DiceController::OnAdClicked(const platform::AdEvent& e) {
  if (e.adType == platform::kAdRewarded && e.placement == platform::kPlacementRewarded)
    eachPendingVideo([](PendingVideoOwner& o) { o.rewardedVideoClicked(); });
}

// Only this placement restarts the 30 seconds; closing a rewarded video or the transition ad
// leaves the reference alone.
void DiceController::OnAdClosed(const platform::AdEvent& e) {
  if (e.adType == platform::kAdVideo && e.placement == platform::kPlacementVideoInterstitial)
    GetInitialSystemTimeInSecondsForShowingInterstitialAdsWhenUserLooseTheRound();
}

void DiceController::rewardedVideoFailed() {
  setShown(Stamina_Reward_Failed_Page, true);
}

// Owners are told before the flags are cleared, because eachPendingVideo() finds them by those
// flags; the other way round, cleared owners would never get their answer. On failure this also
// means that tableCovered() is asked after the owners have opened their pages.
void DiceController::OnRewardVideoValidated(const platform::AdEvent&, bool valid) {
  if (!valid) {
    eachPendingVideo([](PendingVideoOwner& o) { o.rewardedVideoFailed(); });
    // The bonus page's and the clicky game's flags stay set.
    clearPendingVideos(scene(), {VideoFeature::BonusPage, VideoFeature::ClickyGame});
    // Only under a page: the player reads the die's face to choose the next bet.
    if (!tableCovered()) return;
    if (auto* visibility = scene().findObjectOfType<DiceVisibilityScript>())
      visibility->DiceInvisible();
    return;
  }
  eachPendingVideo([](PendingVideoOwner& o) { o.rewardedVideoCompleted(); });
  // The bonus page's flag stays set: that page grants its own reward.
  clearPendingVideos(scene(), {VideoFeature::BonusPage});
}

}  // namespace hilo::game
