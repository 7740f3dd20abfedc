#include "rewards/VideoOffers1Script.h"

namespace hilo::game {

namespace {
constexpr CountdownRow kRow{
    "_VideoOffers1Timer",    "_VideoOffers1Date",        5,   "Successfully credited 5 Coins.",
    "Wait till timer ends.", VideoFeature::VideoOffers1, true};
}  // namespace

VideoOffers1Script::VideoOffers1Script()
    : CountdownReward(
          kRow, {&VideoOffers1TimeText, &VideoOffers1Button, &Video_Offers_1_Time_Text,
                 &Video_Offers_1_Big_Text, &Video_Offers_1_Small_Text, &_VideoOffers1TimerComplete,
                 &_VideoOffers1TimerIsReady, &isVideoOffers1ButtonClicked,
                 &getServerTimeForVideoOffers1Script, &isCheckTimeActivatedOfVideoOffers1Script}) {}

void VideoOffers1Script::describe(engine::FieldTable& f) {
  describeShared(f);
  HILO_FIELD(f, VideoOffers1TimeText);
  HILO_FIELD(f, VideoOffers1Button);
  HILO_FIELD(f, Video_Offers_1_Time_Text);
  HILO_FIELD(f, Video_Offers_1_Big_Text);
  HILO_FIELD(f, Video_Offers_1_Small_Text);
  HILO_FIELD(f, _VideoOffers1TimerComplete);
  HILO_FIELD(f, _VideoOffers1TimerIsReady);
  HILO_FIELD(f, isVideoOffers1ButtonClicked);
  HILO_FIELD(f, getServerTimeForVideoOffers1Script);
  HILO_FIELD(f, isCheckTimeActivatedOfVideoOffers1Script);
  HILO_HANDLER(f, VideoOffers1ButtonClicked);
  HILO_HANDLER(f, VideoOffers1TimeTextButtonClicked);
}

}  // namespace hilo::game
