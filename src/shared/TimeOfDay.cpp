#include "shared/TimeOfDay.h"

#include <chrono>
#include <cstdio>

namespace hilo::shared {

std::string localDateTimeText(platform::TimePoint local) {
  using namespace std::chrono;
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
  std::string_view word = text.substr(blank + 1);
  const auto next = word.find(' ');
  if (next != std::string_view::npos) word = word.substr(0, next);
  int h = 0, m = 0, s = 0, used = 0;
  const std::string w(word);
  if (std::sscanf(w.c_str(), "%d:%d:%d%n", &h, &m, &s, &used) != 3 ||
      used != static_cast<int>(w.size()))
    return std::nullopt;
  if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return std::nullopt;
  return h * 3600.0 + m * 60.0 + s;
}

}  // namespace hilo::shared
