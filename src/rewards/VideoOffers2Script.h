// Video offer 2: as video offer 1, with its own keys and flag.
#pragma once

#include "rewards/CountdownReward.h"

namespace hilo::game {

// The constructor binds these fields by address and describe lists them, so adding, renaming or
// removing one means changing both.
class VideoOffers2Script : public CountdownReward {
 public:
  HILO_BEHAVIOUR(VideoOffers2Script)
  VideoOffers2Script();

  // Button handlers.
  void VideoOffers2ButtonClicked() { claimButton(); }
  void VideoOffers2TimeTextButtonClicked() { countdownTapped(); }

  // The widget pointers stay null until something outside this class's own code assigns them; the
  // constructor passes on only their addresses.
  engine::Text* VideoOffers2TimeText = nullptr;
  engine::Button* VideoOffers2Button = nullptr;
  engine::GameObject* Video_Offers_2_Time_Text = nullptr;
  engine::GameObject* Video_Offers_2_Big_Text = nullptr;
  engine::GameObject* Video_Offers_2_Small_Text = nullptr;
  // The base holds no copy from here: it is given pointers to these flags.
  bool _VideoOffers2TimerComplete = false;
  bool _VideoOffers2TimerIsReady = false;
  bool isVideoOffers2ButtonClicked = false;  // pending-video flag
  bool getServerTimeForVideoOffers2Script = false;
  bool isCheckTimeActivatedOfVideoOffers2Script = false;

 protected:
  void describe(engine::FieldTable& f) override;
};

}  // namespace hilo::game
