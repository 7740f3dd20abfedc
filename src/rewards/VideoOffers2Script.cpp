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
  f.add("VideoOffers2TimeText", VideoOffers2TimeText);
  f.add("VideoOffers2Button", VideoOffers2Button);
  f.add("Video_Offers_2_Time_Text", Video_Offers_2_Time_Text);
  f.add("Video_Offers_2_Big_Text", Video_Offers_2_Big_Text);
  f.add("Video_Offers_2_Small_Text", Video_Offers_2_Small_Text);
  f.add("_VideoOffers2TimerComplete", _VideoOffers2TimerComplete);
  f.add("_VideoOffers2TimerIsReady", _VideoOffers2TimerIsReady);
  f.add("isVideoOffers2ButtonClicked", isVideoOffers2ButtonClicked);
  f.add("getServerTimeForVideoOffers2Script", getServerTimeForVideoOffers2Script);
  f.add("isCheckTimeActivatedOfVideoOffers2Script", isCheckTimeActivatedOfVideoOffers2Script);
  f.handler("VideoOffers2ButtonClicked", [this] { VideoOffers2ButtonClicked(); });
  f.handler("VideoOffers2TimeTextButtonClicked", [this] { VideoOffers2TimeTextButtonClicked(); });
}

}  // namespace hilo::game
