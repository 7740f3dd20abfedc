#include "shared/ServerTime.h"

#include <gtest/gtest.h>

#include <chrono>

namespace hilo::shared {
namespace {

platform::TimePoint utc(int y, unsigned mo, unsigned d, int h, int mi, int s) {
  using namespace std::chrono;
  return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s};
}

TEST(ServerTime, TextsAndDateNumberOfAnAnswer) {
  struct Case {
    platform::TimePoint at;
    const char* date;
    const char* time;
    int number;
  } cases[] = {
      {utc(2024, 12, 17, 14, 5, 9), "12/17/2024", "14:05:09", 12172024},
      {utc(2025, 1, 5, 0, 0, 0), "01/05/2025", "00:00:00", 1052025},  // seven digits
      {utc(2025, 12, 31, 23, 59, 59), "12/31/2025", "23:59:59", 12312025},
      {utc(2026, 1, 1, 0, 0, 1), "01/01/2026", "00:00:01", 1012026},
      {utc(2026, 10, 1, 9, 0, 0), "10/01/2026", "09:00:00", 10012026},
  };
  for (const auto& c : cases) {
    const auto t = serverTimeTexts(c.at);
    EXPECT_EQ(t.date, c.date);
    EXPECT_EQ(t.time, c.time);
    EXPECT_EQ(dateNumber(t.date), c.number) << c.date;
  }
  EXPECT_EQ(dateNumber(""), 0);
  EXPECT_EQ(dateNumber("12/x7/2024"), 0);
}

TEST(ServerTime, DateNumbersCompareAsCalendarDates) {
  struct Case {
    int a, b;
    int order;  // sign of a - b as dates
  } cases[] = {
      {12312025, 1012026, -1},  // new year: the larger integer is the earlier date
      {1012026, 12312025, 1},  {1312026, 2012026, -1},  // across a month
      {9302026, 10012026, -1},                          // seven to eight digits within a year
      {10012026, 9302026, 1},  {3102026, 3102026, 0},  {3102026, 3112026, -1},  // the next day
      {12312026, 1012026, 1},  // the same new year a year on
      {0, 1012026, -1},        // nothing stamped is before any date
  };
  for (const auto& c : cases) {
    const auto got = compareDateNumbers(c.a, c.b);
    const int sign = got < 0 ? -1 : got > 0 ? 1 : 0;
    EXPECT_EQ(sign, c.order) << c.a << " vs " << c.b;
  }
}

TEST(ServerTime, TimeOfDayParsingAtItsEdges) {
  struct Case {
    const char* text;
    int seconds;  // -1: not a time of day
  } cases[] = {
      {"00:00:00", 0},   {"23:59:59", 86399}, {"1:0:5", 3605},  {"14:05:09", 50709},
      {"0:30:0", 1800},  {"24:00:00", -1},    {"23:60:00", -1}, {"23:59:60", -1},
      {"", -1},          {"Standby", -1},     {"12:00", -1},    {"12:00:00:00", -1},
      {"123:00:00", -1}, {"-1:00:00", -1},    {"12::00", -1},   {"12:00:00 ", -1},
  };
  for (const auto& c : cases) {
    const auto got = parseTimeOfDay(c.text);
    if (c.seconds < 0)
      EXPECT_FALSE(got.has_value()) << c.text;
    else
      EXPECT_EQ(got, c.seconds) << c.text;
  }
}

TEST(ServerTime, CountdownText) {
  EXPECT_EQ(countdownText(86399000), "23:59:59");
  EXPECT_EQ(countdownText(86398999.9), "23:59:58");  // whole seconds, cut, not rounded
  EXPECT_EQ(countdownText(3600000), "01:00:00");
  EXPECT_EQ(countdownText(999), "00:00:00");
  EXPECT_EQ(countdownText(-16.7), "00:00:00");     // the frame that runs past zero
  EXPECT_EQ(countdownText(90000000), "01:00:00");  // days are not shown
}

}  // namespace
}  // namespace hilo::shared
