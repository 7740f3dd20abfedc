#include "rewards/HourlyCheckInScript.h"

namespace hilo::game {

namespace {
constexpr CountdownRow kRow{"_HourlyCheckInTimer",
                            "_HourlyCheckInDate",
                            10,
                            "Successfully credited 10 Coins.",
                            "You've checked in this hour.",
                            VideoFeature::HourlyCheckIn,
                            false};
}  // namespace

HourlyCheckInScript::HourlyCheckInScript()
    : CountdownReward(
          kRow,
          {&HourlyCheckInTimeText, &HourlyCheckInButton, &Hourly_Check_In_Time_Text,
           &Hourly_Check_In_Big_Text, &Hourly_Check_In_Small_Text, &_HourlyCheckInTimerComplete,
           &_HourlyCheckInTimerIsReady, &isHourlyCheckInButtonClicked,
           &getServerTimeForHourlyCheckInScript, &isCheckTimeActivatedOfHourlyCheckInScript}) {}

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
