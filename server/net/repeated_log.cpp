/*
 * Counts calls under a mutex and writes the line after releasing it, so logging does not hold up
 * other callers.
 */
#include "server/net/repeated_log.h"

#include <spdlog/spdlog.h>

namespace hilo::server {

RepeatedLog::RepeatedLog(std::string event, std::chrono::steady_clock::duration interval)
    : event_(std::move(event)), interval_(interval) {}

void RepeatedLog::warn(const std::string& detail) {
  const auto now = std::chrono::steady_clock::now();
  std::uint64_t count = 0;
  {
    std::lock_guard lock(mutex_);
    ++folded_;
    // Suppressed calls stay counted: after three of them, the next line says count=4.
    if (logged_ && now - last_ < interval_) return;
    logged_ = true;
    last_ = now;
    count = folded_;
    folded_ = 0;
  }
  spdlog::warn("event={} count={} {}", event_, count, detail);
}

}  // namespace hilo::server
