// The device's local date-time text and the time of day read back from it.
#include <gtest/gtest.h>

#include <chrono>

#include "shared/TimeOfDay.h"

namespace hilo::shared {
namespace {

// sys_days counts the given date and clock fields without a time zone, and the first test expects
// localDateTimeText to print those same fields back.
platform::TimePoint at(int y, unsigned m, unsigned d, int hh, int mm, int ss) {
  using namespace std::chrono;
  return sys_days(year_month_day{year{y}, month{m}, day{d}}) + hours{hh} + minutes{mm} +
         seconds{ss};
}

TEST(TimeOfDay, WritesTheDeviceFormat) {
  EXPECT_EQ(localDateTimeText(at(2026, 1, 1, 12, 0, 0)), "01/01/2026 12:00:00");
  EXPECT_EQ(localDateTimeText(at(2026, 12, 31, 23, 59, 59)), "12/31/2026 23:59:59");
  EXPECT_EQ(localDateTimeText(at(2027, 1, 1, 0, 0, 0)), "01/01/2027 00:00:00");
}

// 7:05:09 gives 7 * 3600 + 5 * 60 + 9 = 25509, so leading zeros are optional. A third word such as
// PM changes nothing. A missing, out-of-range or non-numeric second word gives nullopt, which
// stays distinct from midnight's 0.
TEST(TimeOfDay, ReadsTheSecondWordAsSecondsSinceMidnight) {
  struct Row {
    const char* text;
    std::optional<double> seconds;
  } rows[] = {
      {"01/01/2026 12:00:00", 43200},
      {"12/31/2026 23:59:59", 86399},
      {"01/01/2027 00:00:00", 0},  // no date: midnight falls back to 0
      {"1/2/2026 7:05:09", 25509},
      {"01/01/2026 12:00:00 PM", 43200},
      {"01/01/2026", std::nullopt},
      {"01/01/2026 24:00:00", std::nullopt},
      {"01/01/2026 12:60:00", std::nullopt},
      {"01/01/2026 noon", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& r : rows) EXPECT_EQ(timeOfDaySeconds(r.text), r.seconds) << r.text;
}

}  // namespace
}  // namespace hilo::shared
