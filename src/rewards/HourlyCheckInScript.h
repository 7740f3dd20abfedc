// The hourly check-in: 10 coins on its button, then a countdown as the daily check-in's.
#pragma once

#include "rewards/CountdownReward.h"

namespace hilo::game {

class HourlyCheckInScript : public CountdownReward {
 public:
  HILO_BEHAVIOUR(HourlyCheckInScript)
  HourlyCheckInScript();

  // Button handlers.
  void HourlyCheckInButtonClicked() { claimButton(); }
  void HourlyCheckInTimeTextButtonClicked() { countdownTapped(); }

  engine::Text* HourlyCheckInTimeText = nullptr;
  engine::Button* HourlyCheckInButton = nullptr;
  engine::GameObject* Hourly_Check_In_Time_Text = nullptr;
  engine::GameObject* Hourly_Check_In_Big_Text = nullptr;
  engine::GameObject* Hourly_Check_In_Small_Text = nullptr;
  bool _HourlyCheckInTimerComplete = false;
  bool _HourlyCheckInTimerIsReady = false;
  bool isHourlyCheckInButtonClicked = false;  // pending-video flag; never set
  bool getServerTimeForHourlyCheckInScript = false;
  bool isCheckTimeActivatedOfHourlyCheckInScript = false;

 protected:
  void describe(engine::FieldTable& f) override;
};

}  // namespace hilo::game
