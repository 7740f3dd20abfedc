/*
 * Stores the events that the simulated services report, and converts between seconds since the
 * epoch, clock time points and date text.
 */
#include "sim/SimServices.h"

#include <chrono>
#include <cstdio>

namespace hilo::sim {

void EventLog::add(std::string kind, std::string text, bool warning) {
  events_.push_back({std::move(kind), std::move(text), warning});
  // The reference points into the vector, so it holds only until the next add.
  if (trace) trace(events_.back());
}

platform::TimePoint SimClock::at(double s) {
  using namespace std::chrono;
  return system_clock::time_point(duration_cast<system_clock::duration>(duration<double>(s)));
}

// `seconds` is written only on success. 1970-01-02T00:00:01 gives 86401.
bool parseDateTime(std::string_view text, bool requireZ, double& seconds) {
  using namespace std::chrono;
  const size_t len = requireZ ? 20 : 19;
  if (text.size() != len || (requireZ && text.back() != 'Z')) return false;
  int y, mo, d, h, mi, s;
  char t;
  const std::string str(text.substr(0, 19));
  int consumed = 0;
  // %n does not count towards the 7. It catches short fields, which leave fewer than 19 characters
  // consumed.
  if (std::sscanf(str.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &y, &mo, &d, &t, &h, &mi, &s,
                  &consumed) != 7 ||
      consumed != 19 || t != 'T')
    return false;
  const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)},
                           day{static_cast<unsigned>(d)}};
  // Negative values are checked because %2d accepts a sign.
  if (!ymd.ok() || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0) return false;
  const auto days = sys_days(ymd).time_since_epoch().count();
  seconds = static_cast<double>(days) * 86400.0 + h * 3600 + mi * 60 + s;
  return true;
}

}  // namespace hilo::sim
