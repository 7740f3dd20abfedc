// Database faults, turned into ServiceUnavailable at each transaction.
#pragma once

#include <spdlog/spdlog.h>

#include <stdexcept>
#include <string>

#include "server/core/log_text.h"
#include "server/core/result.h"
#include "server/storage/store_health.h"

namespace hilo::server {

// Thrown inside a storage implementation when the database itself fails; the
// transaction is rolled back and the caller sees ServiceUnavailable.
class StoreFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Runs one storage transaction body, turning a database fault into ServiceUnavailable.
template <typename F>
auto guarded(StoreHealth& health, const char* operation, F&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const StoreFault& e) {
    health.faulted();
    spdlog::error("event=storage_fault op={} detail={}", operation, logQuoted(e.what()));
    return fail(ErrorCode::ServiceUnavailable, "storage unavailable");
  }
}

}  // namespace hilo::server
