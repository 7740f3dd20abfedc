#include "rewards/VideoOffers2Script.h"

namespace hilo::game {

namespace {
constexpr CountdownRow kRow{
    "_VideoOffers2Timer",    "_VideoOffers2Date",        5,   "Successfully credited 5 Coins.",
    "Wait till timer ends.", VideoFeature::VideoOffers2, true};
}  // namespace

VideoOffers2Script::VideoOffers2Script()
    : CountdownReward(
          kRow, {&VideoOffers2TimeText, &VideoOffers2Button, &Video_Offers_2_Time_Text,
                 &Video_Offers_2_Big_Text, &Video_Offers_2_Small_Text, &_VideoOffers2TimerComplete,
                 &_VideoOffers2TimerIsReady, &isVideoOffers2ButtonClicked,
                 &getServerTimeForVideoOffers2Script, &isCheckTimeActivatedOfVideoOffers2Script}) {}

void VideoOffers2Script::describe(engine::FieldTable& f) {
  describeShared(f);
  HILO_FIELD(f, VideoOffers2TimeText);
  HILO_FIELD(f, VideoOffers2Button);
  HILO_FIELD(f, Video_Offers_2_Time_Text);
  HILO_FIELD(f, Video_Offers_2_Big_Text);
  HILO_FIELD(f, Video_Offers_2_Small_Text);
  HILO_FIELD(f, _VideoOffers2TimerComplete);
  HILO_FIELD(f, _VideoOffers2TimerIsReady);
  HILO_FIELD(f, isVideoOffers2ButtonClicked);
  HILO_FIELD(f, getServerTimeForVideoOffers2Script);
  HILO_FIELD(f, isCheckTimeActivatedOfVideoOffers2Script);
  HILO_HANDLER(f, VideoOffers2ButtonClicked);
  HILO_HANDLER(f, VideoOffers2TimeTextButtonClicked);
}

}  // namespace hilo::game
