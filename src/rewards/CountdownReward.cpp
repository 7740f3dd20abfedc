/*
 * Runs one countdown reward from claim to next availability, with the differences between members
 * held in row_ and parts_. The stored timer text carries the state: empty for no claim here,
 * Standby for a claim awaiting server time, otherwise the stamp. A claim writes Standby and starts
 * CheckTime, which waits for ServerTimeManager's answer and lets updateTime either offer the
 * reward or set up the countdown. update then counts down in game time, and at zero CheckTime asks
 * the server again. Flags behind parts_ pass control between these steps, so the order in which
 * they are set and cleared matters.
 */
#include "rewards/CountdownReward.h"

#include <algorithm>

#include "engine/Runtime.h"
#include "engine/Scene.h"
#include "game/DiceController.h"
#include "platform/Ads.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/Store.h"
#include "rewards/BonusPageScript.h"
#include "rewards/DailyCheckInScript.h"
#include "rewards/HourlyCheckInScript.h"
#include "rewards/ServerTimeManager.h"
#include "rewards/VideoOffers1Script.h"
#include "rewards/VideoOffers2Script.h"
#include "shared/BalanceChange.h"
#include "shared/Currency.h"
#include "shared/ServerTime.h"
#include "shared/StoreKeys.h"
#include "shared/Texts.h"
#include "shared/Widgets.h"

namespace hilo::game {

namespace {
// Any text that is not empty counts as a stored timer, so Standby alone already sends
// availabilityStep to the server check.
constexpr const char* kStandby = "Standby";
constexpr double kStartWait = 5;   // long enough for the game scene's balance read ("NU")
constexpr double kPollWait = 0.5;  // how often a check looks for its answer
}  // namespace

// The row is held by reference and must outlive this object. The parts point at members of the
// derived class, which are not yet constructed here, so the constructor may only store the
// addresses.
CountdownReward::CountdownReward(const CountdownRow& row, CountdownParts parts)
    : row_(row), parts_(parts) {}

// One of these lookups finds this very member, as all four kinds are searched for.
void CountdownReward::awake() {
  auto& s = scene();
  bonusPageScript = s.findObjectOfType<BonusPageScript>();
  diceController = s.findObjectOfType<DiceController>();
  dailyCheckInScript = s.findObjectOfType<DailyCheckInScript>();
  hourlyCheckInScript = s.findObjectOfType<HourlyCheckInScript>();
  videoOffers1Script = s.findObjectOfType<VideoOffers1Script>();
  videoOffers2Script = s.findObjectOfType<VideoOffers2Script>();
  clickyGameScript = pendingVideoOwner(s, VideoFeature::ClickyGame);
  serverTimeManager = s.findObjectOfType<ServerTimeManager>();
}

void CountdownReward::start() {
  // The members share this key but keep their own copies: if all four read 0 and then lose focus,
  // each writes 1, so the key rises by one, not by four.
  isFreshGameStartCount = store().getInt(keys::kFreshGameStartCount, 0);
  *parts_.videoPending = false;
  shared::setShown(*parts_.timeTextObject, false);
  // The button stays off until availabilityStep or a server check decides.
  disableButton();
  shared::setShown(*parts_.bigText, false);
  shared::setShown(*parts_.smallText, false);
  startTask("StartFunctionWait", StartFunctionWait());
}

engine::Task CountdownReward::StartFunctionWait() {
  co_await engine::seconds(kStartWait);
  availabilityStep();
}

// Decides whether the server has to be asked. A stored timer or any earlier claim of the account
// leads to CheckTime; only with neither is the reward offered at once.
void CountdownReward::availabilityStep() {
  const int claims = diceController ? diceController->isNewUserCount : 0;
  // An empty timer with 3 claims on the account, as after a reinstall, still goes through the
  // check; an empty timer with 0 claims does not.
  if (!storedTimer().empty() || claims != 0) {
    disableButton();
    // A returning account on a fresh install waits a full countdown from now.
    if (isFreshGameStartCount == 0) store().setText(row_.timerKey, kStandby);
    startTask("CheckTime", CheckTime());
    return;
  }
  log("==> Enableing button");
  enableButton();
  shared::setShown(*parts_.bigText, true);
  shared::setShown(*parts_.smallText, true);
}

void CountdownReward::onApplicationFocus(bool focused) {
  if (focused) {
    availabilityStep();
    return;
  }
  // Saved on losing focus as well as on destruction, because a mobile system may end a background
  // app without destroying its scene.
  storeFreshStartCount();
}

void CountdownReward::onDestroy() {
  storeFreshStartCount();
}

void CountdownReward::storeFreshStartCount() {
  // From 1 on, availabilityStep no longer overwrites the stored timer with Standby, so a running
  // countdown survives the next return.
  isFreshGameStartCount += 1;
  store().setInt(keys::kFreshGameStartCount, isFreshGameStartCount);
}

// Both paths raise the claim count at the tap. They differ in when creditClaim runs: at once, or
// after the video's completion event.
void CountdownReward::claimButton() {
  if (row_.claimsByVideo) {
    // Coins and the countdown wait for the ad service's validated event.
    claimPendingVideo(scene(), row_.feature);
    IncrementIsNewUserCountVirtualCurrency();
    services().ads.showRewardedVideo(platform::kPlacementRewarded);
    return;
  }
  // This member shows no video: it only clears the others' flags.
  clearPendingVideos(scene(), {row_.feature});
  IncrementIsNewUserCountVirtualCurrency();
  creditClaim();
}

void CountdownReward::rewardedVideoCompleted() {
  // Members that claim without a video were already credited in claimButton, so crediting them
  // here would pay twice.
  if (row_.claimsByVideo) creditClaim();
}

void CountdownReward::creditClaim() {
  IncrementCoinVirtualCurrency();
  // Written before the server is asked: if the app closes before the answer, the next start finds
  // Standby and checks again instead of offering the reward.
  store().setText(row_.timerKey, kStandby);
  startTask("CheckTime", CheckTime());
}

void CountdownReward::countdownTapped() {
  services().device.toast(shared::text(row_.countdownToast));
}

void CountdownReward::IncrementIsNewUserCountVirtualCurrency() {
  shared::changeBalance(*this, currency::kTimedClaims, 1);
}

// The shown balance comes from the answer, not from adding row_.coins to the text, and the toast
// waits for it too.
void CountdownReward::IncrementCoinVirtualCurrency() {
  shared::changeBalance(*this, currency::kCoins, row_.coins,
                        [this](const platform::CurrencyResult& r) {
                          if (diceController) {
                            shared::setText(diceController->coinCountText, r.balance);
                            diceController->PlayCoinWinSound();
                          }
                          services().device.toast(shared::text(row_.creditedToast));
                        });
}

// Asks for server time, waits until serverTimeAnswered raises the arrived flag, then applies it
// through updateTime. The waiting flag must be up before the request, because answers are ignored
// without it.
engine::Task CountdownReward::CheckTime() {
  *parts_.checkWaiting = true;
  disableButton();
  log("==> Checking for new time");
  if (serverTimeManager) serverTimeManager->GetTimeFromServer();
  // No time-out: a later successful fetch, whoever asked for it, releases this check.
  while (true) {
    // The wait comes before each look, so an answer after 1.2 s is used at about 1.5 s.
    co_await engine::seconds(kPollWait);
    if (!*parts_.serverTimeArrived) continue;
    updateTime();
    log("==> Time check complete!");
    *parts_.serverTimeArrived = false;
    *parts_.checkWaiting = false;
    co_return;
  }
}

// An answer that nobody waits for is dropped; kept, it would release a later check with an old
// time.
void CountdownReward::serverTimeAnswered() {
  if (*parts_.checkWaiting) *parts_.serverTimeArrived = true;
}

// Turns the stored stamp and the fresh server time into the next state. Results other than the two
// handled here leave the button and the countdown as they are.
void CountdownReward::updateTime() {
  const auto start = shared::readStoredStart(store(), {row_.timerKey, row_.dateKey, kStandby},
                                             serverTimeManager->getCurrentServerTimeNow(),
                                             serverTimeManager->getCurrentServerDateNow(),
                                             [this](const std::string& line) { log(line); });
  if (start == shared::StoredStart::SetUpWait) {
    _configTimerSettings();
  } else if (start == shared::StoredStart::NewDay) {
    // startCountdown disables the button on every frame, so the countdown has to stop before the
    // reward is shown as available.
    countIsReady = false;
    showAvailable();
  }
}

// Works out what remains of the wait. With a stamp of 10:00:00 (36000 s), server time 10:20:00
// (37200 s) and a duration of one hour, 1200 s have passed and 2400 s remain.
void CountdownReward::_configTimerSettings() {
  auto& store = this->store();
  const std::string now = serverTimeManager->getCurrentServerTimeNow();
  const std::string timer = storedTimer();
  if (timer.empty() && deviceHasClaims()) {
    // Claims of the other members were made here, never this one's: nothing to wait for.
    *parts_.timerComplete = true;
    countIsReady = false;
    showAvailable();
    return;
  }
  // A returning account with nothing stamped on this device (its first visit ended before its
  // checks) or a damaged stamp: the fresh server time starts one full countdown, as a fresh
  // install of a returning account gets.
  _startTime = shared::stampedStartSeconds(store, {row_.timerKey, row_.dateKey, kStandby}, now,
                                           serverTimeManager->getCurrentServerDateNow());
  _endTime = duration();
  const double elapsed = shared::parseTimeOfDay(now).value_or(0) - _startTime;
  _remainingTime = _endTime - elapsed;
  // Reaching the duration exactly counts as finished.
  if (elapsed >= _endTime) {
    *parts_.timerComplete = true;
    countIsReady = false;
    showAvailable();
    return;
  }
  *parts_.timerComplete = false;
  // The ready flag set below hands _remainingTime to update, which loads it into the counter on
  // its next run.
  disableButton();
  *parts_.timerIsReady = true;
  shared::setShown(*parts_.timeTextObject, true);
  shared::setShown(*parts_.bigText, false);
  shared::setShown(*parts_.smallText, false);
}

// Builds a time of day from the configured numbers and reads it back as seconds: 1, 30 and 0
// become "1:30:0", which is 5400 s.
double CountdownReward::duration() const {
  const std::string text =
      std::to_string(hours) + ":" + std::to_string(minutes) + ":" + std::to_string(seconds);
  if (auto d = shared::parseTimeOfDay(text)) return *d;
  // The longest wait a time of day allows, never a free reward.
  services().log.warning(std::string(typeName()) + ": duration " + text +
                         " is not a time of day; waiting 23:59:59");
  // 23 × 3600 + 59 × 60 + 59.
  return 86399;
}

void CountdownReward::update() {
  if (*parts_.timerIsReady && !*parts_.timerComplete && !storedTimer().empty()) {
    // Seconds become milliseconds: 2400 s load as 2400000. startCountdown lowers the ready flag in
    // the same frame; otherwise the counter would be reloaded each time and never fall.
    tcounter = _remainingTime * 1000.0;
    countIsReady = true;
  }
  if (countIsReady) startCountdown();
}

void CountdownReward::startCountdown() {
  // A later configuration sets the flag again and so replaces the counter with the server's.
  *parts_.timerIsReady = false;
  // A frame of 0.02 s takes off 20 ms.
  tcounter -= engine().deltaTime() * 1000.0;
  disableButton(GetRemainingTime(tcounter));
  if (tcounter > 0) return;
  // Stops the countdown, so that the check below starts once and not again on every later frame.
  countIsReady = false;
  // Goes before enableButton, because CheckTime begins by disabling the button and could undo the
  // enabling in the other order.
  validateTime();
  // Usable while the check is pending; its answer disables the button again if time remains.
  enableButton();
}

// The counter only added up game time, so its reaching zero is confirmed against the stamp and a
// fresh server time.
void CountdownReward::validateTime() {
  log("==> Validating time to make sure no speed hack!");
  startTask("CheckTime", CheckTime());
}

std::string CountdownReward::GetRemainingTime(double ms) const {
  return shared::countdownText(ms);
}

void CountdownReward::showAvailable() {
  enableButton();
  shared::setShown(*parts_.timeTextObject, false);
  shared::setShown(*parts_.bigText, true);
  shared::setShown(*parts_.smallText, true);
}

void CountdownReward::enableButton() {
  shared::setInteractable(*parts_.button, true);
}

void CountdownReward::disableButton() {
  shared::setInteractable(*parts_.button, false);
}

void CountdownReward::enableButton(const std::string& text) {
  enableButton();
  shared::setText(*parts_.timeText, text);
}

void CountdownReward::disableButton(const std::string& text) {
  disableButton();
  shared::setText(*parts_.timeText, text);
}

void CountdownReward::log(const std::string& line) const {
  services().log.info(line);
}

// Reads each member's timer under that member's own key and skips members the scene lacks. A stamp
// on the hourly reward alone is enough to make this true for the daily one.
bool CountdownReward::deviceHasClaims() const {
  const CountdownReward* members[] = {dailyCheckInScript, hourlyCheckInScript, videoOffers1Script,
                                      videoOffers2Script};
  for (const auto* m : members)
    if (m && !m->storedTimer().empty()) return true;
  return false;
}

platform::ServiceRefs CountdownReward::services() const {
  return engine().services();
}

// The reference stays valid after the temporary ServiceRefs is gone, since it refers to the
// service itself.
platform::Store& CountdownReward::store() const {
  return services().store;
}

std::string CountdownReward::storedTimer() const {
  return store().getText(row_.timerKey, "");
}

// Leaves out the pointer to the member's own kind: the daily reward registers the other three.
// Widgets and flags reached through parts_ are not registered here, because each member holds them
// under its own names.
void CountdownReward::describeShared(engine::FieldTable& f) {
  if (row_.feature != VideoFeature::DailyCheckIn) HILO_FIELD(f, dailyCheckInScript);
  if (row_.feature != VideoFeature::HourlyCheckIn) HILO_FIELD(f, hourlyCheckInScript);
  if (row_.feature != VideoFeature::VideoOffers1) HILO_FIELD(f, videoOffers1Script);
  if (row_.feature != VideoFeature::VideoOffers2) HILO_FIELD(f, videoOffers2Script);
  HILO_FIELD(f, bonusPageScript);
  HILO_FIELD(f, diceController);
  HILO_FIELD(f, clickyGameScript);
  HILO_FIELD(f, serverTimeManager);
  HILO_FIELD(f, hours);
  HILO_FIELD(f, minutes);
  HILO_FIELD(f, seconds);
  HILO_FIELD(f, _startTime);
  HILO_FIELD(f, _endTime);
  HILO_FIELD(f, _remainingTime);
  HILO_FIELD(f, isFreshGameStartCount);
  HILO_FIELD(f, tcounter);
  HILO_FIELD(f, countIsReady);
}

}  // namespace hilo::game
