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
  f.add("HourlyCheckInTimeText", HourlyCheckInTimeText);
  f.add("HourlyCheckInButton", HourlyCheckInButton);
  f.add("Hourly_Check_In_Time_Text", Hourly_Check_In_Time_Text);
  f.add("Hourly_Check_In_Big_Text", Hourly_Check_In_Big_Text);
  f.add("Hourly_Check_In_Small_Text", Hourly_Check_In_Small_Text);
  f.add("_HourlyCheckInTimerComplete", _HourlyCheckInTimerComplete);
  f.add("_HourlyCheckInTimerIsReady", _HourlyCheckInTimerIsReady);
  f.add("isHourlyCheckInButtonClicked", isHourlyCheckInButtonClicked);
  f.add("getServerTimeForHourlyCheckInScript", getServerTimeForHourlyCheckInScript);
  f.add("isCheckTimeActivatedOfHourlyCheckInScript", isCheckTimeActivatedOfHourlyCheckInScript);
  f.handler("HourlyCheckInButtonClicked", [this] { HourlyCheckInButtonClicked(); });
  f.handler("HourlyCheckInTimeTextButtonClicked", [this] { HourlyCheckInTimeTextButtonClicked(); });
}

}  // namespace hilo::game
