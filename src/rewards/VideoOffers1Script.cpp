/*
 * Configures a countdown reward worth 5 coins that is claimed by video: the row sets claimsByVideo
 * to true, and the pointer set lets CountdownReward reach this object's widgets and flags.
 */
#include "rewards/VideoOffers1Script.h"

namespace hilo::game {

namespace {
// Both toasts and the coin amount match video offer 2; the keys and the feature value are what
// keep the two offers apart.
constexpr CountdownRow kRow{
    .timerKey = "_VideoOffers1Timer",
    .dateKey = "_VideoOffers1Date",
    .coins = 5,
    .creditedToast = "toast.videoOfferCredited",
    .countdownToast = "toast.videoOfferWait",
    .feature = VideoFeature::VideoOffers1,
    .claimsByVideo = true,
};
}  // namespace

// Each pointer names a field of this same object, so the base can see its current value at a later
// time, but must not look before its own constructor has returned.
VideoOffers1Script::VideoOffers1Script()
    : CountdownReward(kRow, {.timeText = &VideoOffers1TimeText,
                             .button = &VideoOffers1Button,
                             .timeTextObject = &Video_Offers_1_Time_Text,
                             .bigText = &Video_Offers_1_Big_Text,
                             .smallText = &Video_Offers_1_Small_Text,
                             .timerComplete = &_VideoOffers1TimerComplete,
                             .timerIsReady = &_VideoOffers1TimerIsReady,
                             .videoPending = &isVideoOffers1ButtonClicked,
                             .serverTimeArrived = &getServerTimeForVideoOffers1Script,
                             .checkWaiting = &isCheckTimeActivatedOfVideoOffers1Script}) {}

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
