// The daily check-in: 30 coins on its button, then a countdown until the server's next day or
// the end of its duration.
#pragma once

#include "rewards/CountdownReward.h"

namespace hilo::game {

class DailyCheckInScript : public CountdownReward {
 public:
  HILO_BEHAVIOUR(DailyCheckInScript)
  DailyCheckInScript();

  // Button handlers.
  void DailyCheckInButtonClicked() { claimButton(); }
  void DailyCheckInTimeTextButtonClicked() { countdownTapped(); }

  engine::Text* DailyCheckInTimeText = nullptr;
  engine::Button* DailyCheckInButton = nullptr;
  engine::GameObject* Daily_Check_In_Time_Text = nullptr;
  engine::GameObject* Daily_Check_In_Big_Text = nullptr;
  engine::GameObject* Daily_Check_In_Small_Text = nullptr;
  bool _DailyCheckInTimerComplete = false;
  bool _DailyCheckInTimerIsReady = false;
  bool isDailyCheckInButtonClicked = false;  // pending-video flag; never set
  bool getServerTimeForDailyCheckInScript = false;
  bool isCheckTimeActivatedOfDailyCheckInScript = false;

 protected:
  void describe(engine::FieldTable& f) override;
};

}  // namespace hilo::game
