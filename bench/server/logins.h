// The e-mail logins of the login benchmarks: their players, and how a client waits before it
// sends a refused login again.
#pragma once

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "tests/server/support/http_client.h"

namespace hilo::bench {

inline std::string loginAddress(int i) {
  return "player" + std::to_string(i) + "@example.com";
}
inline const char* const kLoginPassword = "correct horse battery";

// Registers players 0 .. count-1 of title HILO, each asked again while the hashing slots are
// busy.
inline void registerLoginPlayers(unsigned short port, int count) {
  server::test::HttpClient setup(port);
  for (int i = 0; i < count; ++i)
    while (setup
               .post("/v1/register", {{"title", "HILO"},
                                      {"display_name", "p" + std::to_string(i)},
                                      {"email", loginAddress(i)},
                                      {"password", kLoginPassword}})
               .status == 429)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// The game's own schedule (the first re-send at once, then 0.1 s doubling to at most 5 s, spread
// over 80-120 %), never less than the server's Retry-After when it sends one.
class LoginBackoff {
 public:
  explicit LoginBackoff(unsigned seed) : random_(seed) {}

  // The wait after one more refusal in a row; `retryAfter` is the header's text ("" if none).
  std::chrono::microseconds next(const std::string& retryAfter) {
    ++failures_;
    double wait = 0;
    if (failures_ > 1) {
      wait = 0.1;
      for (int i = 2; i < failures_ && wait < 5; ++i) wait *= 2;
      wait = std::min(5.0, wait) * std::uniform_real_distribution<double>(0.8, 1.2)(random_);
    }
    if (!retryAfter.empty()) {
      // Spread too, so that the clients a limit refused together do not come back in step.
      const double floor = std::stod(retryAfter);
      wait = std::max(wait, floor * std::uniform_real_distribution<double>(1.0, 1.2)(random_));
    }
    return std::chrono::microseconds(static_cast<long long>(wait * 1e6));
  }
  void succeeded() { failures_ = 0; }

 private:
  std::mt19937 random_;
  int failures_ = 0;
};

}  // namespace hilo::bench
