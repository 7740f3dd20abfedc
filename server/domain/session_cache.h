// Sessions found in the store, kept in memory up to a budget of bytes.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/storage/storage.h"

namespace hilo::server {

// Least recently used sessions go first once the budget is spent, one at a time, so a
// player active a moment ago stays found however many players there are. In shards by
// token, so that threads resolving different sessions take different locks; each shard
// holds an equal part of the budget.
class SessionCache {
 public:
  explicit SessionCache(std::size_t budgetBytes);

  // The session kept under the token hash, made the most recently used.
  std::optional<SessionRecord> find(const std::string& hash);
  // Keeps the session unless `epoch` has moved from `readUnder` (checked under the shard's
  // lock, against clear() emptying the shards after setting it).
  void put(const SessionRecord& session, const std::atomic<std::int64_t>& epoch,
           std::int64_t readUnder);
  void clear();
  // What the kept sessions take, by the same count the budget is held to.
  std::size_t bytes();
  std::size_t size();

  // What one kept session takes: its entry, its index node and the texts on the heap.
  static std::size_t cost(const SessionRecord& session);

 private:
  struct alignas(64) Shard {
    std::mutex mutex;
    std::list<SessionRecord> order;  // most recently used first
    // By the entry's own token hash.
    std::unordered_map<std::string_view, std::list<SessionRecord>::iterator> index;
    std::size_t bytes = 0;
  };
  static constexpr std::size_t kShards = 32;
  Shard& shardOf(const std::string& hash);

  std::size_t shardBudget_;
  std::array<Shard, kShards> shards_;
};

}  // namespace hilo::server
