#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hilo::server::test {

// Polls GET /healthz on each port every 100 ms, as a load balancer does, and keeps each
// change of answer with its time since the watch began.
class HealthWatch {
 public:
  using Clock = std::chrono::steady_clock;

  explicit HealthWatch(std::vector<unsigned short> ports);
  ~HealthWatch();
  HealthWatch(const HealthWatch&) = delete;
  HealthWatch& operator=(const HealthWatch&) = delete;

  // Waits until every port's latest answer is `status` (0: none); false after `bound`.
  bool waitAll(int status, std::chrono::seconds bound);
  // Milliseconds since the watch began.
  long long now() const;
  // When port `i` last changed to its current answer, in milliseconds since the watch began.
  long long since(std::size_t i) const;
  // Notes an event of the test's own (the database stopped, ...) among the changes.
  void note(const std::string& what);
  // Every change and note in order, one a line: "  1234 ms  :38001  503".
  std::string timeline() const;

 private:
  struct Entry {
    long long ms;
    std::string text;
  };
  void poll(std::size_t i, std::stop_token stop);

  std::vector<unsigned short> ports_;
  Clock::time_point start_ = Clock::now();
  mutable std::mutex mutex_;
  std::vector<int> latest_;
  std::vector<long long> since_;
  std::vector<Entry> entries_;
  std::vector<std::jthread> pollers_;
};

}  // namespace hilo::server::test
