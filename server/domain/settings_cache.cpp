/*
 * Keeps title settings in memory under one mutex, so that lookups repeated within a second need no
 * storage read.
 */
#include "server/domain/settings_cache.h"

namespace hilo::server {

namespace {

constexpr auto kFresh = std::chrono::seconds(1);

}  // namespace

Result<std::map<std::string, std::string>> SettingsCache::get(const std::string& title) {
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(title);
    if (it != entries_.end() && now - it->second.read < kFresh) return it->second.settings;
  }
  // The lock is not held during the storage read, so a slow read holds up no other title. A failed
  // read is not cached.
  auto read = storage_.titleSettings(title);
  if (!read) return read.error();
  std::lock_guard lock(mutex_);
  entries_[title] = Entry{now, *read};
  return read;
}

void SettingsCache::forget(const std::string& title) {
  std::lock_guard lock(mutex_);
  entries_.erase(title);
}

}  // namespace hilo::server
