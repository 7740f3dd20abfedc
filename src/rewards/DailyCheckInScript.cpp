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
  f.add("DailyCheckInTimeText", DailyCheckInTimeText);
  f.add("DailyCheckInButton", DailyCheckInButton);
  f.add("Daily_Check_In_Time_Text", Daily_Check_In_Time_Text);
  f.add("Daily_Check_In_Big_Text", Daily_Check_In_Big_Text);
  f.add("Daily_Check_In_Small_Text", Daily_Check_In_Small_Text);
  f.add("_DailyCheckInTimerComplete", _DailyCheckInTimerComplete);
  f.add("_DailyCheckInTimerIsReady", _DailyCheckInTimerIsReady);
  f.add("isDailyCheckInButtonClicked", isDailyCheckInButtonClicked);
  f.add("getServerTimeForDailyCheckInScript", getServerTimeForDailyCheckInScript);
  f.add("isCheckTimeActivatedOfDailyCheckInScript", isCheckTimeActivatedOfDailyCheckInScript);
  f.handler("DailyCheckInButtonClicked", [this] { DailyCheckInButtonClicked(); });
  f.handler("DailyCheckInTimeTextButtonClicked", [this] { DailyCheckInTimeTextButtonClicked(); });
}

}  // namespace hilo::game
