/*
 * Turns the backend's clock into texts and numbers that can be stored and compared, and decides
 * from a stored start what a countdown does next. A start is two store entries, a time-of-day text
 * and a date number, and both are written together. readStoredStart goes by the date and
 * stampedStartSeconds by the time of day alone, so the day has to be settled before the seconds
 * mean anything.
 */
#include "shared/ServerTime.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "shared/TimeOfDay.h"

namespace hilo::shared {

ServerTimeTexts serverTimeTexts(platform::TimePoint utc) {
  // The device layer's local text has the same fixed form; the backend's time goes in unchanged.
  const std::string full = localDateTimeText(utc);
  const auto blank = full.find(' ');
  return {full.substr(0, blank), full.substr(blank + 1)};
}

int dateNumber(std::string_view dateText) {
  std::string digits;
  for (char c : dateText) {
    if (c == '/') continue;
    if (c < '0' || c > '9') return 0;
    digits += c;
  }
  int value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // An empty text and a number too large for int both end here as 0.
  if (ec != std::errc{} || end != digits.data() + digits.size()) return 0;
  return value;
}

std::strong_ordering compareDateNumbers(int a, int b) {
  // month * 10^6 + day * 10^4 + year: the day always keeps its two digits.
  auto key = [](int n) {
    // 12312025 gives year 2025, day 1231 % 100 = 31 and month 12, so the key 20251231; 1012026
    // gives 20260101, which is larger.
    const long long year = n % 10000, day = (n / 10000) % 100, month = n / 1000000;
    return (year * 100 + month) * 100 + day;
  };
  return key(a) <=> key(b);
}

std::optional<int> parseTimeOfDay(std::string_view text) {
  int parts[3] = {0, 0, 0};
  int part = 0, digits = 0;
  for (char c : text) {
    if (c == ':') {
      // A third colon is refused before `part` can index past the array; an empty part, as in
      // "12::05", is refused too.
      if (digits == 0 || ++part > 2) return std::nullopt;
      digits = 0;
      continue;
    }
    if (c < '0' || c > '9' || ++digits > 2) return std::nullopt;
    parts[part] = parts[part] * 10 + (c - '0');
  }
  if (part != 2 || digits == 0) return std::nullopt;
  if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
  return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

std::string countdownText(double ms) {
  // Part seconds are dropped: 999 ms shows 00:00:00, and 90061000 ms is 90061 s, shown as
  // 01:01:01.
  const long long total = ms <= 0 ? 0 : static_cast<long long>(std::floor(ms / 1000.0));
  const long long h = (total / 3600) % 24, m = (total / 60) % 60, s = total % 60;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", h, m, s);
  return buf;
}

StoredStart readStoredStart(platform::Store& store, const StoredStartKeys& keys,
                            const std::string& serverTime, int serverDate,
                            const std::function<void(const std::string&)>& log) {
  const std::string timer = store.getText(keys.timer, "");
  if (timer == keys.standby) {
    store.setText(keys.timer, serverTime);
    store.setInt(keys.date, serverDate);
    log("Day had passed - configuring now");
    return StoredStart::SetUpWait;
  }
  // Unlike the standby case this stores nothing; stampedStartSeconds writes the stamp once it
  // finds no readable time.
  if (timer.empty()) {
    log("Day had passed - configuring now");
    return StoredStart::SetUpWait;
  }
  // A missing date reads as 0 and so sorts before a real server date.
  const auto order = compareDateNumbers(store.getInt(keys.date, 0), serverDate);
  if (order < 0) {
    log("Day has passed");
    return StoredStart::NewDay;
  }
  if (order > 0) {
    log("error with date");
    return StoredStart::DateAhead;
  }
  log("Same Day - configuring now");
  return StoredStart::SetUpWait;
}

double stampedStartSeconds(platform::Store& store, const StoredStartKeys& keys,
                           const std::string& serverTime, int serverDate) {
  auto start = parseTimeOfDay(store.getText(keys.timer, ""));
  if (!start) {
    store.setText(keys.timer, serverTime);
    store.setInt(keys.date, serverDate);
    start = parseTimeOfDay(serverTime);
  }
  // 0 remains only when the server's own text is no time of day.
  return start.value_or(0);
}

}  // namespace hilo::shared
