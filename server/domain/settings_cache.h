// Title settings read on every credit, kept for a second so that a won round costs no read.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include "server/storage/storage.h"

namespace hilo::server {

// A change made through this process shows at once (forget); one made by another process on
// the same store within a second. Thread-safe.
class SettingsCache {
 public:
  explicit SettingsCache(Storage& storage) : storage_(storage) {}
  Result<std::map<std::string, std::string>> get(const std::string& title);
  void forget(const std::string& title);

 private:
  struct Entry {
    std::chrono::steady_clock::time_point read;
    std::map<std::string, std::string> settings;
  };
  Storage& storage_;
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

}  // namespace hilo::server
