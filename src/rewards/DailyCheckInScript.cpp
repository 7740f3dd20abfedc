/*
 * Supplies what sets this reward apart from the others: a constant row with its keys, 30 coins and
 * toasts, and the addresses of its own widgets and flags, both handed to CountdownReward, whose
 * code does the work.
 */
#include "rewards/DailyCheckInScript.h"

namespace hilo::game {

namespace {
constexpr CountdownRow kRow{
    .timerKey = "_DailyCheckInTimer",
    .dateKey = "_DailyCheckInDate",
    .coins = 30,
    .creditedToast = "toast.dailyCredited",
    .countdownToast = "toast.dailyCheckedIn",
    .feature = VideoFeature::DailyCheckIn,
    .claimsByVideo = false,
};
}  // namespace

// CountdownReward is built before this class's own members, so its constructor may keep these
// addresses but not use what they point to: the null and false defaults are written only
// afterwards.
DailyCheckInScript::DailyCheckInScript()
    : CountdownReward(kRow, {.timeText = &DailyCheckInTimeText,
                             .button = &DailyCheckInButton,
                             .timeTextObject = &Daily_Check_In_Time_Text,
                             .bigText = &Daily_Check_In_Big_Text,
                             .smallText = &Daily_Check_In_Small_Text,
                             .timerComplete = &_DailyCheckInTimerComplete,
                             .timerIsReady = &_DailyCheckInTimerIsReady,
                             .videoPending = &isDailyCheckInButtonClicked,
                             .serverTimeArrived = &getServerTimeForDailyCheckInScript,
                             .checkWaiting = &isCheckTimeActivatedOfDailyCheckInScript}) {}

// A member bound in the constructor is listed here too; the two lists change together.
void DailyCheckInScript::describe(engine::FieldTable& f) {
  describeShared(f);
  HILO_FIELD(f, DailyCheckInTimeText);
  HILO_FIELD(f, DailyCheckInButton);
  HILO_FIELD(f, Daily_Check_In_Time_Text);
  HILO_FIELD(f, Daily_Check_In_Big_Text);
  HILO_FIELD(f, Daily_Check_In_Small_Text);
  HILO_FIELD(f, _DailyCheckInTimerComplete);
  HILO_FIELD(f, _DailyCheckInTimerIsReady);
  HILO_FIELD(f, isDailyCheckInButtonClicked);
  HILO_FIELD(f, getServerTimeForDailyCheckInScript);
  HILO_FIELD(f, isCheckTimeActivatedOfDailyCheckInScript);
  HILO_HANDLER(f, DailyCheckInButtonClicked);
  HILO_HANDLER(f, DailyCheckInTimeTextButtonClicked);
}

}  // namespace hilo::game
