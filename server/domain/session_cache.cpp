#include "server/domain/session_cache.h"

namespace hilo::server {

namespace {

// A text's heap block with the allocator's header; none while it fits in the string itself.
std::size_t heapOf(const std::string& text) {
  return text.capacity() > std::string().capacity() ? text.capacity() + 1 + 16 : 0;
}

}  // namespace

SessionCache::SessionCache(std::size_t budgetBytes) : shardBudget_(budgetBytes / kShards) {}

std::size_t SessionCache::cost(const SessionRecord& s) {
  // The list node (two links, the record, a heap header), the index node (link, key,
  // iterator, cached hash, a heap header) and its bucket.
  constexpr std::size_t kNodes = (16 + sizeof(SessionRecord) + 16) + (8 + 16 + 8 + 8 + 16) + 8;
  return kNodes + heapOf(s.tokenHash) + heapOf(s.playerId) + heapOf(s.title);
}

SessionCache::Shard& SessionCache::shardOf(const std::string& hash) {
  return shards_[std::hash<std::string>{}(hash) % kShards];
}

std::optional<SessionRecord> SessionCache::find(const std::string& hash) {
  Shard& shard = shardOf(hash);
  std::lock_guard lock(shard.mutex);
  auto it = shard.index.find(hash);
  if (it == shard.index.end()) return std::nullopt;
  shard.order.splice(shard.order.begin(), shard.order, it->second);
  return *it->second;
}

void SessionCache::put(const SessionRecord& session, const std::atomic<std::int64_t>& epoch,
                       std::int64_t readUnder) {
  if (cost(session) > shardBudget_) return;
  Shard& shard = shardOf(session.tokenHash);
  std::lock_guard lock(shard.mutex);
  // Read under an epoch that has moved on since: it may be a session ended meanwhile.
  if (readUnder < 0 || epoch.load() != readUnder) return;
  if (shard.index.contains(session.tokenHash)) return;  // another thread's read kept it
  shard.order.push_front(session);
  // Counted on the copy kept, as it is when it goes (a copy's texts may be smaller).
  const SessionRecord& kept = shard.order.front();
  shard.index.emplace(kept.tokenHash, shard.order.begin());
  shard.bytes += cost(kept);
  while (shard.bytes > shardBudget_ && shard.order.size() > 1) {
    const SessionRecord& last = shard.order.back();
    shard.bytes -= cost(last);
    shard.index.erase(last.tokenHash);
    shard.order.pop_back();
  }
}

void SessionCache::clear() {
  for (auto& shard : shards_) {
    std::lock_guard lock(shard.mutex);
    shard.index.clear();
    shard.order.clear();
    shard.bytes = 0;
  }
}

std::size_t SessionCache::bytes() {
  std::size_t total = 0;
  for (auto& shard : shards_) {
    std::lock_guard lock(shard.mutex);
    total += shard.bytes;
  }
  return total;
}

std::size_t SessionCache::size() {
  std::size_t total = 0;
  for (auto& shard : shards_) {
    std::lock_guard lock(shard.mutex);
    total += shard.index.size();
  }
  return total;
}

}  // namespace hilo::server
