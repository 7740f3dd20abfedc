#include "server/api/probe_page.h"

#include <atomic>

namespace hilo::server {

const std::string& probePage() {
  static const std::string page = [] {
    std::string p =
        "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>HiLo connectivity "
        "probe</title></head>\n<body>\n<h1>HiLo connectivity probe</h1>\n";
    // Clients count received bytes, so the page is large on purpose.
    const std::string line =
        "<p>This page is served so that the game can tell a working connection from a broken "
        "one by the number of bytes that arrive.</p>\n";
    while (p.size() < 100000) p += line;
    p += "</body></html>\n";
    return p;
  }();
  return page;
}

std::shared_ptr<const std::string> probePageReader(std::size_t maxReaders) {
  static std::atomic<std::size_t> readers{0};
  if (readers.fetch_add(1, std::memory_order_relaxed) >= maxReaders) {
    readers.fetch_sub(1, std::memory_order_relaxed);
    return nullptr;
  }
  // One count a reader, dropped with the last copy of its pointer.
  std::shared_ptr<void> lease(nullptr,
                              [](void*) { readers.fetch_sub(1, std::memory_order_relaxed); });
  return {lease, &probePage()};
}

}  // namespace hilo::server
