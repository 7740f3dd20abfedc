/*
 * Holds the second video offer's settings and hands them, with pointers to its own fields, to
 * CountdownReward, the base it shares with offer 1.
 */
#include "rewards/VideoOffers2Script.h"

namespace hilo::game {

namespace {
// A copy of this row for another offer needs its own timerKey, dateKey and feature, or those
// values would no longer tell the two apart.
constexpr CountdownRow kRow{
    .timerKey = "_VideoOffers2Timer",
    .dateKey = "_VideoOffers2Date",
    .coins = 5,
    .creditedToast = "toast.videoOfferCredited",
    .countdownToast = "toast.videoOfferWait",
    .feature = VideoFeature::VideoOffers2,
    .claimsByVideo = true,
};
}  // namespace

// The base is constructed first and these fields only afterwards, so the addresses can be stored
// here while the contents are not yet ready.
VideoOffers2Script::VideoOffers2Script()
    : CountdownReward(kRow, {.timeText = &VideoOffers2TimeText,
                             .button = &VideoOffers2Button,
                             .timeTextObject = &Video_Offers_2_Time_Text,
                             .bigText = &Video_Offers_2_Big_Text,
                             .smallText = &Video_Offers_2_Small_Text,
                             .timerComplete = &_VideoOffers2TimerComplete,
                             .timerIsReady = &_VideoOffers2TimerIsReady,
                             .videoPending = &isVideoOffers2ButtonClicked,
                             .serverTimeArrived = &getServerTimeForVideoOffers2Script,
                             .checkWaiting = &isCheckTimeActivatedOfVideoOffers2Script}) {}

// An override does not run the base's version by itself, so the shared entries are added by this
// explicit describeShared call.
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
