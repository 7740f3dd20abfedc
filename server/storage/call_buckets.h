// Call limits kept in the store, so that several server processes on it count as one.
#pragma once

#include <cstdint>
#include <string>

#include "server/core/result.h"

namespace hilo::server {

// A bucket per key: `burst` calls at once, then one call every `intervalUs`. Timed by the
// store's own clock, so processes on several machines agree.
class CallBuckets {
 public:
  virtual ~CallBuckets() = default;
  // Takes one call from the bucket of `key`; false when it is empty.
  virtual Result<bool> takeCall(const std::string& key, std::int64_t intervalUs, double burst) = 0;
  // Deletes at most `limit` buckets that have filled up again (the same as none); how many.
  virtual Result<std::int64_t> deleteFullBuckets(std::int64_t limit) = 0;
};

}  // namespace hilo::server
