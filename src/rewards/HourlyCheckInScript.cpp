/*
 * Sets up the hourly reward as data: a constant row and a set of pointers into this object, which
 * CountdownReward works through, so no claim or timing logic is written here.
 */
#include "rewards/HourlyCheckInScript.h"

namespace hilo::game {

namespace {
// The fields must stay in the order CountdownRow declares them, as designated initialisers
// require. Static storage keeps the row valid for as long as an instance could refer to it.
constexpr CountdownRow kRow{
    .timerKey = "_HourlyCheckInTimer",
    .dateKey = "_HourlyCheckInDate",
    .coins = 10,
    .creditedToast = "toast.hourlyCredited",
    .countdownToast = "toast.hourlyCheckedIn",
    .feature = VideoFeature::HourlyCheckIn,
    .claimsByVideo = false,
};
}  // namespace

// The members' own defaults are set after the base constructor returns, so a value the base wrote
// through these pointers while being built would be lost.
HourlyCheckInScript::HourlyCheckInScript()
    : CountdownReward(kRow, {.timeText = &HourlyCheckInTimeText,
                             .button = &HourlyCheckInButton,
                             .timeTextObject = &Hourly_Check_In_Time_Text,
                             .bigText = &Hourly_Check_In_Big_Text,
                             .smallText = &Hourly_Check_In_Small_Text,
                             .timerComplete = &_HourlyCheckInTimerComplete,
                             .timerIsReady = &_HourlyCheckInTimerIsReady,
                             .videoPending = &isHourlyCheckInButtonClicked,
                             .serverTimeArrived = &getServerTimeForHourlyCheckInScript,
                             .checkWaiting = &isCheckTimeActivatedOfHourlyCheckInScript}) {}

void HourlyCheckInScript::describe(engine::FieldTable& f) {
  describeShared(f);
  HILO_FIELD(f, HourlyCheckInTimeText);
  HILO_FIELD(f, HourlyCheckInButton);
  HILO_FIELD(f, Hourly_Check_In_Time_Text);
  HILO_FIELD(f, Hourly_Check_In_Big_Text);
  HILO_FIELD(f, Hourly_Check_In_Small_Text);
  HILO_FIELD(f, _HourlyCheckInTimerComplete);
  HILO_FIELD(f, _HourlyCheckInTimerIsReady);
  HILO_FIELD(f, isHourlyCheckInButtonClicked);
  HILO_FIELD(f, getServerTimeForHourlyCheckInScript);
  HILO_FIELD(f, isCheckTimeActivatedOfHourlyCheckInScript);
  HILO_HANDLER(f, HourlyCheckInButtonClicked);
  HILO_HANDLER(f, HourlyCheckInTimeTextButtonClicked);
}

}  // namespace hilo::game
