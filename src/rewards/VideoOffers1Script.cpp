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
  f.add("VideoOffers1TimeText", VideoOffers1TimeText);
  f.add("VideoOffers1Button", VideoOffers1Button);
  f.add("Video_Offers_1_Time_Text", Video_Offers_1_Time_Text);
  f.add("Video_Offers_1_Big_Text", Video_Offers_1_Big_Text);
  f.add("Video_Offers_1_Small_Text", Video_Offers_1_Small_Text);
  f.add("_VideoOffers1TimerComplete", _VideoOffers1TimerComplete);
  f.add("_VideoOffers1TimerIsReady", _VideoOffers1TimerIsReady);
  f.add("isVideoOffers1ButtonClicked", isVideoOffers1ButtonClicked);
  f.add("getServerTimeForVideoOffers1Script", getServerTimeForVideoOffers1Script);
  f.add("isCheckTimeActivatedOfVideoOffers1Script", isCheckTimeActivatedOfVideoOffers1Script);
  f.handler("VideoOffers1ButtonClicked", [this] { VideoOffers1ButtonClicked(); });
  f.handler("VideoOffers1TimeTextButtonClicked", [this] { VideoOffers1TimeTextButtonClicked(); });
}

}  // namespace hilo::game
