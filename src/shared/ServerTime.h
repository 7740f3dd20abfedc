// The backend's clock as the timed rewards read it: a date text "MM/DD/YYYY", a time-of-day text
// "HH:MM:SS" (24-hour, UTC, no offset), and the date number, the date's digits joined
// (12/17/2024 -> 12172024, 01/05/2025 -> 1052025), always compared as a calendar date.
#pragma once

#include <compare>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Clock.h"
#include "platform/Store.h"

namespace hilo::shared {

struct ServerTimeTexts {
  std::string date;  // "MM/DD/YYYY"
  std::string time;  // "HH:MM:SS"
};

// The full text "MM/DD/YYYY HH:MM:SS" split at its blank.
ServerTimeTexts serverTimeTexts(platform::TimePoint utc);

// The date text's three parts joined and read as a decimal number; 0 for an empty or unreadable
// text (it then counts as earlier than any real date).
int dateNumber(std::string_view dateText);

// Compares two date numbers by year, then month, then day: 12312025 (31 Dec 2025) is before
// 1012026 (1 Jan 2026) although it is the larger integer.
std::strong_ordering compareDateNumbers(int a, int b);

// Seconds since midnight of "H:MM:SS" / "HH:MM:SS" (one or two digits a part; hours 0-23,
// minutes and seconds 0-59); nullopt for anything else, "24:00:00" included.
std::optional<int> parseTimeOfDay(std::string_view text);

// A countdown of `ms` milliseconds as "HH:MM:SS" (hours past 23 drop whole days, as the display
// shows no days; below zero reads as 00:00:00).
std::string countdownText(double ms);

// What a countdown does with its stored start once the server's time is known. The start is a
// timer text (empty, the standby word, or the server time of day it began) and a date number.
enum class StoredStart {
  SetUpWait,  // no start, a start of today, or a standby timer now stamped with the server's time
  NewDay,     // a start of an earlier day: the reward is ready again
  DateAhead,  // a start of a later day than the server's: an error, nothing changes
};
struct StoredStartKeys {
  const char* timer;
  const char* date;
  const char* standby;  // the timer text of a countdown that waits for its first stamp
};
StoredStart readStoredStart(platform::Store& store, const StoredStartKeys& keys,
                            const std::string& serverTime, int serverDate,
                            const std::function<void(const std::string&)>& log);

// The stored start's time of day in seconds. A start that is missing or no time of day is stamped
// with the server's time and date first, so that one full wait begins now.
double stampedStartSeconds(platform::Store& store, const StoredStartKeys& keys,
                           const std::string& serverTime, int serverDate);

}  // namespace hilo::shared
