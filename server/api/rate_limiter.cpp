#include "server/api/rate_limiter.h"

#include <algorithm>
#include <cmath>

#include "server/domain/secrets.h"

namespace hilo::server {

namespace {

constexpr std::size_t kPruneAbove = 10000;

}  // namespace

RateLimiter::RateLimiter(double perMinute, double burst, Now now)
    : perSecond_(perMinute / 60.0), burst_(std::max(1.0, burst)), now_(std::move(now)) {}

void RateLimiter::share(CallBuckets& buckets, std::string scope) {
  shared_ = &buckets;
  scope_ = std::move(scope);
}

long long RateLimiter::retryAfterSeconds() const {
  if (perSecond_ <= 0) return 0;
  return std::max(1LL, static_cast<long long>(std::ceil(1.0 / perSecond_)));
}

bool RateLimiter::allow(const std::string& key) {
  if (perSecond_ <= 0) return true;
  if (shared_ != nullptr) {
    // Hashed: the store keeps no caller's address or e-mail address, and keys stay short.
    const auto interval = static_cast<std::int64_t>(std::max(1.0, std::round(1e6 / perSecond_)));
    auto taken = shared_->takeCall(hashToken(scope_ + "\n" + key), interval, burst_);
    if (taken) return *taken;
  }
  const auto now = now_();
  std::lock_guard lock(mutex_);
  // At most once a second: a walk of the whole table on every call would cost each caller.
  if (buckets_.size() > kPruneAbove && now - lastPrune_ >= std::chrono::seconds(1)) {
    prune(now);
    lastPrune_ = now;
  }
  auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
  Bucket& b = it->second;
  if (!fresh) {
    const double elapsed = std::chrono::duration<double>(now - b.last).count();
    b.tokens = std::min(burst_, b.tokens + elapsed * perSecond_);
    b.last = now;
  }
  if (b.tokens < 1.0) return false;
  b.tokens -= 1.0;
  return true;
}

void RateLimiter::prune(std::chrono::steady_clock::time_point now) {
  // A bucket that has refilled completely is the same as no bucket.
  for (auto it = buckets_.begin(); it != buckets_.end();) {
    const double elapsed = std::chrono::duration<double>(now - it->second.last).count();
    if (it->second.tokens + elapsed * perSecond_ >= burst_)
      it = buckets_.erase(it);
    else
      ++it;
  }
}

}  // namespace hilo::server
