// A log line that may repeat fast: written once, then at most once an interval with a count.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace hilo::server {

// Folds repeats of one event into a line an interval, so a fault that recurs thousands of
// times a second cannot flood the log. Thread-safe.
class RepeatedLog {
 public:
  explicit RepeatedLog(std::string event,
                       std::chrono::steady_clock::duration interval = std::chrono::seconds(10));

  // Counts one occurrence; writes a warning line (with how many occurred since the last
  // line) when none was written within the interval.
  void warn(const std::string& detail);

 private:
  std::string event_;
  std::chrono::steady_clock::duration interval_;
  std::mutex mutex_;
  std::chrono::steady_clock::time_point last_{};
  bool logged_ = false;
  std::uint64_t folded_ = 0;
};

}  // namespace hilo::server
