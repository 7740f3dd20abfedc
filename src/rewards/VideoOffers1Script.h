// Video offer 1: its button plays a rewarded video; the game scene's ad handler credits the 5
// coins and starts the countdown when the video is validated.
#pragma once

#include "rewards/CountdownReward.h"

namespace hilo::game {

class VideoOffers1Script : public CountdownReward {
 public:
  HILO_BEHAVIOUR(VideoOffers1Script)
  VideoOffers1Script();

  // Button handlers.
  void VideoOffers1ButtonClicked() { claimButton(); }
  void VideoOffers1TimeTextButtonClicked() { countdownTapped(); }

  engine::Text* VideoOffers1TimeText = nullptr;
  engine::Button* VideoOffers1Button = nullptr;
  engine::GameObject* Video_Offers_1_Time_Text = nullptr;
  engine::GameObject* Video_Offers_1_Big_Text = nullptr;
  engine::GameObject* Video_Offers_1_Small_Text = nullptr;
  bool _VideoOffers1TimerComplete = false;
  bool _VideoOffers1TimerIsReady = false;
  bool isVideoOffers1ButtonClicked = false;  // pending-video flag
  bool getServerTimeForVideoOffers1Script = false;
  bool isCheckTimeActivatedOfVideoOffers1Script = false;

 protected:
  void describe(engine::FieldTable& f) override;
};

}  // namespace hilo::game
