// The device's local date-time text and the time of day read from it.
//
// Our device layer writes local time as "MM/DD/YYYY HH:MM:SS" (24-hour, zero-padded); the time of
// day is its second word. The value carries no date: it is 0 at midnight and 86399 at 23:59:59.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace hilo::shared {

std::string localDateTimeText(platform::TimePoint local);

// Seconds since midnight of the text's second word ("H:MM:SS" or "HH:MM:SS"); nullopt when the
// text has no second word or it is not a time of day.
std::optional<double> timeOfDaySeconds(std::string_view dateTimeText);

}  // namespace hilo::shared
