// The fastest honest play, measured: the real game on the simulated services, every button
// pressed the first frame it can be, with the backend's earning rules on. Reports the game
// seconds each credit takes and what that makes an hour, beside the rules' defaults.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace hilo::sim {

struct Measured {
  std::string credit;  // what pays: "won round", "clicky game", "hourly check-in"...
  std::string code;
  double amount = 0;   // per credit
  double seconds = 0;  // game seconds from one credit to the next, at the fastest
  double perHour() const { return seconds > 0 ? amount * 3600 / seconds : 0; }
};

struct Measurement {
  std::vector<Measured> credits;
  std::vector<std::string> faults;  // drills that could not finish, credits the rules refused
};

Measurement measureFastestPlay();

// Prints the table and the sums per code beside the default rules; 0 when every sum fits
// under its rule and nothing failed, 1 otherwise.
int runMeasure(std::ostream& out);

}  // namespace hilo::sim
