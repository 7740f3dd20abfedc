// Database faults, turned into ServiceUnavailable at each transaction.
#pragma once

#include <spdlog/spdlog.h>

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "server/core/result.h"

namespace hilo::server {

// Thrown inside a storage implementation when the database itself fails; the
// transaction is rolled back and the caller sees ServiceUnavailable.
class StoreFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether the store's latest fault came after its latest commit: a full disk or a damaged page
// shows here while plain reads still succeed. /healthz reports it.
inline std::atomic<bool>& storeFaulted() {
  static std::atomic<bool> faulted{false};
  return faulted;
}

// Database faults since start, for /metrics.
inline std::atomic<std::uint64_t>& storeFaultCount() {
  static std::atomic<std::uint64_t> count{0};
  return count;
}

// Runs one storage transaction body, turning a database fault into ServiceUnavailable.
template <typename F>
auto guarded(const char* operation, F&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const StoreFault& e) {
    storeFaulted().store(true, std::memory_order_relaxed);
    storeFaultCount().fetch_add(1, std::memory_order_relaxed);
    spdlog::error("event=storage_fault op={} detail=\"{}\"", operation, e.what());
    return fail(ErrorCode::ServiceUnavailable, "storage unavailable");
  }
}

}  // namespace hilo::server
