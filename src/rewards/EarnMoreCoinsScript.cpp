/*
 * Runs the earn-more-coins page and decides whether its timed button may be pressed. A press puts
 * a marker in the store and starts CheckTime; start runs the same check when it finds text stored
 * under the timer key. CheckTime disables the button, requests the server time and waits until one
 * of the two callbacks sets timeAnswered_. An empty serverTime1 then means failure, while an
 * answer goes on to updateTime, which enables the button for a new day or has the wait worked out.
 */
#include "rewards/EarnMoreCoinsScript.h"

#include "engine/Runtime.h"
#include "platform/Backend.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/Store.h"
#include "shared/ServerTime.h"
#include "shared/StoreKeys.h"
#include "shared/Texts.h"
#include "shared/Widgets.h"

namespace hilo::game {

namespace {
constexpr const char* kTimerKey = "/timer";
constexpr const char* kDateKey = "/date";
constexpr const char* kStandby = "/Standby";
constexpr double kCheckWait = 2;
}  // namespace

void EarnMoreCoinsScript::start() {
  auto& store = engine().services().store;
  VantoroAppPackageId = store.getText(keys::kAppPackageId, "");
  shared::setShown(Earn_More_Coins_Page, false);
  shared::setShown(Close_Earn_More_Coins_Page_Button, false);
  // Empty text means that no wait has been recorded, so the button opens without asking the
  // server.
  if (store.getText(kTimerKey, "").empty()) {
    log("==> Enableing button");
    EnableVideoOfferTimerButton();
    return;
  }
  DisableVideoOfferTimerButton();
  startTask("CheckTime", CheckTime());
}

void EarnMoreCoinsScript::OpenEarnMoreCoinsPageButton() {
  shared::setShown(Earn_More_Coins_Page, true);
  shared::setShown(Close_Earn_More_Coins_Page_Button, true);
}

void EarnMoreCoinsScript::CloseEarnMoreCoinsPageButton() {
  shared::setShown(Earn_More_Coins_Page, false);
  shared::setShown(Close_Earn_More_Coins_Page_Button, false);
}

void EarnMoreCoinsScript::RateUsNowButton() {
  engine().services().device.openStore(VantoroAppPackageId);
}

// The marker is stored before the check because updateTime reads the same key. A failed request
// leaves it in place, so the next start finds it and checks again.
void EarnMoreCoinsScript::VideoOfferTimerButtonClicked() {
  engine().services().store.setText(kTimerKey, kStandby);
  startTask("CheckTime", CheckTime());
}

void EarnMoreCoinsScript::GetTimeFromServer() {
  engine().services().backend.getServerTime(
      lifetime(), [this](const platform::TimePoint& t) { GetTimeSuccess(t); },
      // GetTimeFailure
      [this](const platform::BackendError& e) {
        // Failure counts as an answer too: without this, CheckTime would wait for ever.
        timeAnswered_ = true;
        engine().services().log.warning("getServerTime failed: " + e.code);
      });
}

void EarnMoreCoinsScript::GetTimeSuccess(const platform::TimePoint& time) {
  const auto texts = shared::serverTimeTexts(time);
  currentServerDate = texts.date;
  currentServerTime = texts.time;
  shared::setText(TimeText, shared::text("earnMore.time", {{"date", currentServerDate},
                                                           {"time", currentServerTime}}));
  // The joining space makes this non-empty on every success, which is what CheckTime tests.
  serverTime1 = currentServerDate + " " + currentServerTime;
  timeAnswered_ = true;
}

int EarnMoreCoinsScript::getCurrentServerDateNow() const {
  return shared::dateNumber(currentServerDate);
}

engine::Task EarnMoreCoinsScript::CheckTime() {
  // Only this check's own answer decides: an earlier visit's texts, or none, never enable it.
  serverTime1.clear();
  // Reset before the request goes out, so that an answer to it cannot be wiped.
  timeAnswered_ = false;
  GetTimeFromServer();
  DisableVideoOfferTimerButton();
  shared::setText(TimeText, shared::text("earnMore.checking"));
  log("==> Checking for new time");
  // The checking text stays up for at least two seconds, however fast the answer.
  co_await engine::seconds(kCheckWait);
  co_await engine::nextFrame();
  // A slow answer is waited for; a failed one leaves the button disabled until the next check.
  co_await engine::until([this] { return timeAnswered_; });
  if (serverTime1.empty()) {
    shared::setText(TimeText, shared::text("earnMore.failed"));
    co_return;
  }
  updateTime();
  log("==> Time check complete!");
}

void EarnMoreCoinsScript::updateTime() {
  const auto start = shared::readStoredStart(
      engine().services().store, {kTimerKey, kDateKey, kStandby}, getCurrentServerTimeNow(),
      getCurrentServerDateNow(), [this](const std::string& line) { log(line); });
  // A result that matches neither branch changes nothing, so the button stays disabled as
  // CheckTime left it.
  if (start == shared::StoredStart::SetUpWait) {
    _configTimerSettings();
  } else if (start == shared::StoredStart::NewDay) {
    EnableVideoOfferTimerButton();
  }
}

void EarnMoreCoinsScript::_configTimerSettings() {
  auto& store = engine().services().store;
  // Nothing stamped (or a damaged stamp): the wait starts now.
  _startTime = shared::stampedStartSeconds(store, {kTimerKey, kDateKey, kStandby},
                                           currentServerTime, getCurrentServerDateNow());
  // With hours1 at 2 and minutes1 at 30 this is "2:30:5", or 9005 seconds; with both at 0 the wait
  // is 5 seconds.
  const std::string wait = std::to_string(hours1) + ":" + std::to_string(minutes1) + ":5";
  auto end = shared::parseTimeOfDay(wait);
  if (!end) {
    engine().services().log.warning("EarnMoreCoinsScript: wait " + wait +
                                    " is not a time of day; waiting 23:59:59");
    // 23 * 3600 + 59 * 60 + 59, the last second of a day.
    end = 86399;
  }
  _endTime = *end;
  // Both values count seconds from midnight. With a start of 36000 (10:00:00), a wait of 9005 and
  // the time 11:00:00, elapsed is 3600 and 5405 seconds remain; at 12:30:05 elapsed reaches 9005
  // and the button is enabled.
  const double elapsed = shared::parseTimeOfDay(currentServerTime).value_or(0) - _startTime;
  _remainingTime = _endTime - elapsed;
  if (elapsed >= _endTime) {
    EnableVideoOfferTimerButton();
    return;
  }
  DisableVideoOfferTimerButton();
}

void EarnMoreCoinsScript::EnableVideoOfferTimerButton() {
  shared::setInteractable(VideoOfferTimerButton, true);
}

void EarnMoreCoinsScript::DisableVideoOfferTimerButton() {
  shared::setInteractable(VideoOfferTimerButton, false);
}

void EarnMoreCoinsScript::log(const std::string& line) const {
  engine().services().log.info(line);
}

void EarnMoreCoinsScript::describe(engine::FieldTable& f) {
  HILO_FIELD(f, TimeText);
  HILO_FIELD(f, currentServerDate);
  HILO_FIELD(f, currentServerTime);
  HILO_FIELD(f, VideoOfferTimerButton);
  HILO_FIELD(f, VantoroAppPackageId);
  HILO_FIELD(f, Earn_More_Coins_Page);
  HILO_FIELD(f, Close_Earn_More_Coins_Page_Button);
  HILO_FIELD(f, serverTime1);
  HILO_FIELD(f, _startTime);
  HILO_FIELD(f, _endTime);
  HILO_FIELD(f, _remainingTime);
  HILO_FIELD(f, hours1);
  HILO_FIELD(f, minutes1);
  HILO_HANDLER(f, OpenEarnMoreCoinsPageButton);
  HILO_HANDLER(f, CloseEarnMoreCoinsPageButton);
  HILO_HANDLER(f, RateUsNowButton);
  HILO_HANDLER(f, VideoOfferTimerButtonClicked);
}

}  // namespace hilo::game
