#include "server/api/file_cache.h"

#include <fstream>

namespace hilo::server {

namespace fs = std::filesystem;

namespace {

std::shared_ptr<const std::string> readWhole(const fs::path& file, std::uintmax_t size) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return nullptr;
  auto bytes = std::make_shared<std::string>();
  bytes->resize(static_cast<std::size_t>(size));
  in.read(bytes->data(), static_cast<std::streamsize>(size));
  // Shorter than its size a moment ago: it is being rewritten, and the next request reads it.
  if (in.gcount() != static_cast<std::streamsize>(size)) return nullptr;
  return bytes;
}

}  // namespace

FileCache::Read FileCache::read(const fs::path& file) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec) return {};
  const auto modified = fs::last_write_time(file, ec);
  if (ec) return {};
  if (readers_.fetch_add(1, std::memory_order_relaxed) >= maxReaders_) {
    readers_.fetch_sub(1, std::memory_order_relaxed);
    return {Outcome::Busy};
  }
  // One count a reader, dropped with the last copy of its pointer.
  std::shared_ptr<void> lease(nullptr,
                              [this](void*) { readers_.fetch_sub(1, std::memory_order_relaxed); });
  std::shared_ptr<const std::string> bytes;
  {
    // Read under the lock: readers arriving together for a file not yet held must not each
    // read a copy of their own.
    std::lock_guard lock(mutex_);
    auto it = entries_.find(file);
    if (it != entries_.end() && it->second.size == size && it->second.modified == modified) {
      bytes = it->second.bytes;
    } else {
      bytes = readWhole(file, size);
      if (!bytes) {
        if (it != entries_.end()) entries_.erase(it);
        return {};
      }
      entries_[file] = Entry{size, modified, bytes};
    }
  }
  struct Held {
    std::shared_ptr<void> lease;
    std::shared_ptr<const std::string> bytes;
  };
  auto held = std::make_shared<Held>(Held{std::move(lease), std::move(bytes)});
  const std::string* at = held->bytes.get();
  return {Outcome::Ok, std::shared_ptr<const std::string>(std::move(held), at)};
}

}  // namespace hilo::server
