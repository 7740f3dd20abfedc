#include "server/core/request_id.h"

#include <atomic>
#include <cstdio>
#include <random>

namespace hilo::server {

namespace {

thread_local std::string current;

}  // namespace

bool acceptableRequestId(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (const char c : id) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == ':';
    if (!plain) return false;
  }
  return true;
}

std::string newRequestId() {
  static const unsigned prefix = std::random_device{}();
  // Each thread takes its numbers a block at a time: one counter shared by every thread
  // would move its cache line between cores on every request.
  constexpr unsigned long long kBlock = 1024;
  static std::atomic<unsigned long long> blocks{0};
  thread_local unsigned long long next = 0;
  thread_local unsigned long long end = 0;
  if (next == end) {
    next = blocks.fetch_add(1, std::memory_order_relaxed) * kBlock + 1;
    end = next + kBlock;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%08x-%llx", prefix, next++);
  return text;
}

std::string_view currentRequestId() {
  return current;
}

RequestIdScope::RequestIdScope(std::string_view id) {
  current.assign(id);
}

RequestIdScope::~RequestIdScope() {
  current.clear();
}

}  // namespace hilo::server
