// The home scene's earn-more-coins page: a rate-us button and a timed button that, once pressed,
// stays disabled until a wait has passed by the backend's clock or the server's date has changed.
// It fetches the server time itself and decides only when a check runs (scene start or press).
#pragma once

#include <string>

#include "engine/Behaviour.h"
#include "platform/Clock.h"

namespace hilo::game {

class EarnMoreCoinsScript : public engine::Behaviour {
 public:
  HILO_BEHAVIOUR(EarnMoreCoinsScript)

  void start() override;

  // Button handlers.
  void OpenEarnMoreCoinsPageButton();
  void CloseEarnMoreCoinsPageButton();
  void RateUsNowButton();
  void VideoOfferTimerButtonClicked();

  void GetTimeFromServer();
  int getCurrentServerDateNow() const;
  std::string getCurrentServerTimeNow() const { return currentServerTime; }

  engine::Text* TimeText = nullptr;
  std::string currentServerDate;
  std::string currentServerTime;
  engine::Button* VideoOfferTimerButton = nullptr;
  std::string VantoroAppPackageId;
  engine::GameObject* Earn_More_Coins_Page = nullptr;
  engine::GameObject* Close_Earn_More_Coins_Page_Button = nullptr;
  std::string serverTime1;  // the full text of this check's answer; empty until it arrives
  double _startTime = 0;
  double _endTime = 0;
  double _remainingTime = 0;
  int hours1 = 0;  // the wait, configured by scene content (plus five seconds)
  int minutes1 = 0;

 protected:
  void describe(engine::FieldTable& f) override;

 private:
  engine::Task CheckTime();
  void GetTimeSuccess(const platform::TimePoint& time);
  void updateTime();
  void _configTimerSettings();
  void EnableVideoOfferTimerButton();
  void DisableVideoOfferTimerButton();
  void log(const std::string& line) const;

  bool timeAnswered_ = false;  // this check's request has had its answer (or its failure)
};

}  // namespace hilo::game
