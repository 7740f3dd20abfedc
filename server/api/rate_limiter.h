// Per-caller token buckets for logins and session calls.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "server/storage/call_buckets.h"

namespace hilo::server {

// A token bucket per key (a caller's address): `burst` calls at once, then
// `perMinute` calls a minute. perMinute 0 switches limiting off.
class RateLimiter {
 public:
  using Now = std::function<std::chrono::steady_clock::time_point()>;

  RateLimiter(double perMinute, double burst, Now now = std::chrono::steady_clock::now);

  // True when the call may go ahead; takes one token.
  bool allow(const std::string& key);
  // Whole seconds a refused caller waits at most for its next token (one token's refill),
  // for Retry-After.
  long long retryAfterSeconds() const;
  // Counts in the store's buckets from now on, under keys of `scope`, so that every server
  // process on the store counts together; in memory only while the store fails.
  void share(CallBuckets& buckets, std::string scope);

 private:
  struct Bucket {
    double tokens;
    std::chrono::steady_clock::time_point last;
  };
  void prune(std::chrono::steady_clock::time_point now);

  double perSecond_;
  double burst_;
  Now now_;
  CallBuckets* shared_ = nullptr;
  std::string scope_;
  std::mutex mutex_;
  std::map<std::string, Bucket> buckets_;
  std::chrono::steady_clock::time_point lastPrune_{};
};

}  // namespace hilo::server
