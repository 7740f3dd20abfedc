#include "rewards/DailyCheckInScript.h"

namespace hilo::game {

namespace {
constexpr CountdownRow kRow{
    "_DailyCheckInTimer",       "_DailyCheckInDate",        30,   "Successfully credited 30 Coins.",
    "You've checked in today.", VideoFeature::DailyCheckIn, false};
}  // namespace

DailyCheckInScript::DailyCheckInScript()
    : CountdownReward(
          kRow, {&DailyCheckInTimeText, &DailyCheckInButton, &Daily_Check_In_Time_Text,
                 &Daily_Check_In_Big_Text, &Daily_Check_In_Small_Text, &_DailyCheckInTimerComplete,
                 &_DailyCheckInTimerIsReady, &isDailyCheckInButtonClicked,
                 &getServerTimeForDailyCheckInScript, &isCheckTimeActivatedOfDailyCheckInScript}) {}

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
