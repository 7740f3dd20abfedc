/*
 * Reads the system clock as whole seconds and turns such a count into UTC calendar text without
 * consulting any time zone or locale.
 */
#include "server/core/clock.h"

#include <chrono>
#include <cstdio>

namespace hilo::server {

UnixSeconds SystemClock::now() const {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::string formatUtc(UnixSeconds t) {
  using namespace std::chrono;
  const sys_seconds point{seconds{t}};
  // Rounds down, not toward zero, so the time of day stays non-negative before 1970: -1 gives day
  // -1 and 23:59:59.
  const sys_days day = floor<days>(point);
  const year_month_day ymd{day};
  const hh_mm_ss hms{point - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return text;
}

}  // namespace hilo::server
