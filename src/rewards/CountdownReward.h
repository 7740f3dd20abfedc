// The countdown rewards of the game scene (daily and hourly check-ins, two video offers) share one
// behaviour: a claim is stamped with the backend's time of day and date, the countdown on the
// device is only a display, and availability is decided again from a fresh server time whenever
// it matters. Each member keeps its own class, field names and handlers; what differs is its row.
#pragma once

#include "engine/Behaviour.h"
#include "engine/Ref.h"
#include "game/PendingVideoFlags.h"
#include "platform/Services.h"

namespace hilo::game {

class BonusPageScript;
class DiceController;
class DailyCheckInScript;
class HourlyCheckInScript;
class VideoOffers1Script;
class VideoOffers2Script;
class ServerTimeManager;

// What sets one countdown reward apart from the others.
struct CountdownRow {
  const char* timerKey;        // text: "", "Standby" or the stamp's server time of day
  const char* dateKey;         // integer: the stamp's server date number
  int coins;                   // "CO" credited per claim
  const char* creditedToast;   // text keys: after the coins' answer
  const char* countdownToast;  // on tapping the countdown
  VideoFeature feature;        // whose pending-video flag is this member's
  bool claimsByVideo;          // the claim waits for a validated rewarded video
};

// Where a member keeps the widgets and flags it holds under its own names.
struct CountdownParts {
  engine::Text** timeText;
  engine::Button** button;
  engine::GameObject** timeTextObject;
  engine::GameObject** bigText;
  engine::GameObject** smallText;
  bool* timerComplete;
  bool* timerIsReady;
  bool* videoPending;
  bool* serverTimeArrived;  // set by ServerTimeManager while checkWaiting is set
  bool* checkWaiting;
};

class CountdownReward : public engine::Behaviour, public PendingVideoOwner {
 public:
  void awake() override;
  void start() override;
  void update() override;
  void onApplicationFocus(bool focused) override;
  void onDestroy() override;

  // The server check, started by this name after a claim (a validated video for some members).
  engine::Task CheckTime();
  void IncrementCoinVirtualCurrency();
  void IncrementIsNewUserCountVirtualCurrency();
  // ServerTimeManager: an answer arrived; a waiting check takes it.
  void serverTimeAnswered();
  bool checkWaiting() const { return *parts_.checkWaiting; }
  // The member's pending-video flag; a validated video of a member that claims by video credits it.
  VideoFeature videoFeature() const override { return row_.feature; }
  bool& pendingVideo() override { return *parts_.videoPending; }
  void rewardedVideoCompleted() override;

  // The scene's other controllers, found when the scene loads.
  BonusPageScript* bonusPageScript = nullptr;
  DiceController* diceController = nullptr;
  DailyCheckInScript* dailyCheckInScript = nullptr;
  HourlyCheckInScript* hourlyCheckInScript = nullptr;
  VideoOffers1Script* videoOffers1Script = nullptr;
  VideoOffers2Script* videoOffers2Script = nullptr;
  engine::Ref<PendingVideoOwner> clickyGameScript;
  ServerTimeManager* serverTimeManager = nullptr;
  // The countdown's duration, configured by scene content.
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  // Time spans in seconds: the stamp's time of day, the duration, what remains.
  double _startTime = 0;
  double _endTime = 0;
  double _remainingTime = 0;
  int isFreshGameStartCount = 0;
  double tcounter = 0;  // the countdown on the device, milliseconds of game time
  bool countIsReady = false;

 protected:
  CountdownReward(const CountdownRow& row, CountdownParts parts);
  // The claim button's handler and the countdown display's.
  void claimButton();
  void countdownTapped();
  void describeShared(engine::FieldTable& f);

 private:
  engine::Task StartFunctionWait();
  void availabilityStep();
  void updateTime();
  void _configTimerSettings();
  void startCountdown();
  void validateTime();
  std::string GetRemainingTime(double ms) const;
  double duration() const;
  void enableButton();
  void disableButton();
  void enableButton(const std::string& text);
  void disableButton(const std::string& text);
  void showAvailable();
  void log(const std::string& line) const;
  void storeFreshStartCount();
  // A claim's coins, the standby timer and the server check that starts the countdown.
  void creditClaim();
  std::string storedTimer() const;
  // Some member has a stored timer: claims of this account were made on this device.
  bool deviceHasClaims() const;
  // Short forms of engine().services() and its store.
  platform::ServiceRefs services() const;
  platform::Store& store() const;

  const CountdownRow& row_;
  CountdownParts parts_;
};

}  // namespace hilo::game
