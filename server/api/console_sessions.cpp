/*
 * Keeps the console's sessions in a map keyed by the hash of the session id, so the id itself is
 * handed out once by create and not stored. use hashes the cookie's value to find its entry and
 * renews it, and remove deletes it. The mutex guards the map, and hashing is done before it is
 * taken.
 */
#include "server/api/console_sessions.h"

#include <algorithm>

#include "server/domain/secrets.h"

namespace hilo::server {

namespace {
// Sign-ins need the admin token, so this only bounds memory against a runaway script.
constexpr std::size_t kMaxSessions = 1000;
}  // namespace

ConsoleSessions::ConsoleSessions(const Clock& clock, std::int64_t idleSeconds,
                                 std::int64_t maxSeconds)
    : clock_(clock), idleSeconds_(idleSeconds), maxSeconds_(maxSeconds) {}

UnixSeconds ConsoleSessions::endOf(const Entry& e) const {
  // With 1800 s idle and 28800 s in all, a session created at 0 and last used at 28000 ends at
  // 28800, not 29800.
  return std::min(e.lastUsed + idleSeconds_, e.created + maxSeconds_);
}

// The caller must hold mutex_.
void ConsoleSessions::prune(UnixSeconds now) {
  std::erase_if(byHash_, [&](const auto& kv) { return endOf(kv.second) <= now; });
  // >= leaves room for the session that create adds next, so the map never holds more than
  // kMaxSessions.
  while (byHash_.size() >= kMaxSessions) {
    auto oldest = std::min_element(
        byHash_.begin(), byHash_.end(),
        [](const auto& a, const auto& b) { return a.second.lastUsed < b.second.lastUsed; });
    byHash_.erase(oldest);
  }
}

ConsoleSession ConsoleSessions::create() {
  const UnixSeconds now = clock_.now();
  ConsoleSession s{newToken(), newToken(), 0};
  Entry e{s.csrf, now, now};
  s.expires = endOf(e);
  std::lock_guard lock(mutex_);
  prune(now);
  byHash_[hashToken(s.id)] = std::move(e);
  return s;
}

std::optional<ConsoleSession> ConsoleSessions::use(std::string_view id) {
  if (id.empty()) return std::nullopt;
  const std::string hash = hashToken(id);
  const UnixSeconds now = clock_.now();
  std::lock_guard lock(mutex_);
  auto it = byHash_.find(hash);
  if (it == byHash_.end()) return std::nullopt;
  if (endOf(it->second) <= now) {
    byHash_.erase(it);
    return std::nullopt;
  }
  // Set before endOf runs again below, so the returned expiry is the renewed one.
  it->second.lastUsed = now;
  return ConsoleSession{std::string(id), it->second.csrf, endOf(it->second)};
}

void ConsoleSessions::remove(std::string_view id) {
  const std::string hash = hashToken(id);
  std::lock_guard lock(mutex_);
  byHash_.erase(hash);
}

}  // namespace hilo::server
