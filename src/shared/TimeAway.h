// Time away from the app while an outside page is open (a store page, a partner's offer). The
// owner sets its pending flag before it opens the page; a pause while the flag is set stamps the
// local time, regaining focus while it is set measures the time since that stamp. The last pause
// and return before the owner judges are the ones that count; without a pause of its own (focus
// lost and regained alone, or a stamp of an earlier visit) nothing was away.
#pragma once

#include <optional>

#include "platform/Clock.h"

namespace hilo::shared {

// Seconds from one reading to another, to whole milliseconds: a clock's reading carries rounding
// noise far below that, and 20 s away must read as 20, not 19.9999999.
double secondsBetween(platform::TimePoint from, platform::TimePoint to);

// Works on the owner's own fields, so that they keep their names in its field table.
class TimeAway {
 public:
  TimeAway(bool& pending, std::optional<platform::TimePoint>& lastMinimize,
           double& minimizedSeconds)
      : pending_(pending), lastMinimize_(lastMinimize), seconds_(minimizedSeconds) {}
  TimeAway(const TimeAway&) = delete;
  TimeAway& operator=(const TimeAway&) = delete;

  // The app goes to the background / comes back, at the local time `now`.
  void paused(platform::TimePoint now) const;
  void focused(platform::TimePoint now) const;
  // Ends the pending visit: the flag, the stamp and the measured time are cleared. True when the
  // player was away at least `minimum` seconds; a player who never left was away 0 s.
  bool judge(double minimum) const;

 private:
  bool& pending_;
  std::optional<platform::TimePoint>& lastMinimize_;
  double& seconds_;
};

}  // namespace hilo::shared
