// Counters a scraper reads from /metrics, in the Prometheus text format.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace hilo::server {

// Requests by route and status, their latency, and the server's gauges. Lock-free to update:
// every route is added before the first request, and a path that names none counts as
// "other", so no caller can grow the set.
class Metrics {
 public:
  Metrics();

  // Before serving only.
  void addRoute(const std::string& label);
  void request(std::string_view label, int status, std::string_view error,
               std::chrono::microseconds took);

  std::atomic<std::int64_t> openConnections{0};
  // Idle connections closed to make room for new ones at the connection cap.
  std::atomic<std::uint64_t> idleClosed{0};
  // New connections closed at once: the cap was met and every connection was busy.
  std::atomic<std::uint64_t> refusedConnections{0};
  std::atomic<std::uint64_t> acceptErrors{0};

  // The whole exposition; `storageFaults` is the store's own count.
  std::string render(std::uint64_t storageFaults) const;

 private:
  static constexpr std::array<double, 12> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                      0.05,   0.1,   0.25,   0.5,   1,    2.5};
  struct Route {
    std::array<std::atomic<std::uint64_t>, 600> statuses{};
    std::array<std::atomic<std::uint64_t>, kBuckets.size() + 1> buckets{};  // last: +Inf
    std::atomic<std::uint64_t> micros{0};
    std::atomic<std::uint64_t> count{0};
  };

  std::map<std::string, std::unique_ptr<Route>, std::less<>> routes_;
  std::atomic<std::uint64_t> refusedCredits_{0};
};

}  // namespace hilo::server
