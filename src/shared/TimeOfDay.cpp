/*
 * Writes a time point as fixed-width date-time text and reads the time of day back out of such a
 * text, leaving the check of the parts to parseTimeOfDay.
 */
#include "shared/TimeOfDay.h"

#include <chrono>
#include <cstdio>

#include "shared/ServerTime.h"

namespace hilo::shared {

std::string localDateTimeText(platform::TimePoint local) {
  using namespace std::chrono;
  // Rounding down, not towards zero, keeps the rest of the day from going negative before the
  // epoch.
  const auto day = floor<days>(local);
  const year_month_day ymd{day};
  const hh_mm_ss hms{floor<seconds>(local - day)};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02u/%02u/%04d %02d:%02d:%02d",
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(ymd.year()), static_cast<int>(hms.hours().count()),
                static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count()));
  return buf;
}

std::optional<double> timeOfDaySeconds(std::string_view text) {
  const auto blank = text.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  // Words after the second are ignored: "12/17/2024 08:30:00 x" gives 30600. Two blanks in a row
  // make this word empty, which ends as nullopt.
  std::string_view word = text.substr(blank + 1);
  const auto next = word.find(' ');
  if (next != std::string_view::npos) word = word.substr(0, next);
  if (auto seconds = parseTimeOfDay(word)) return *seconds;
  return std::nullopt;
}

}  // namespace hilo::shared
