#include "server/domain/sessions.h"

#include "server/domain/secrets.h"

namespace hilo::server {

namespace {

constexpr std::size_t kCacheLimit = 100000;
constexpr auto kEpochMaxAge = std::chrono::seconds(1);
// A sweep deletes this many expired sessions per statement, and at most kSweepBatches
// statements, so it never holds the store for long.
constexpr std::int64_t kSweepBatch = 1000;
constexpr int kSweepBatches = 20;

}  // namespace

Sessions::Sessions(Storage& storage, const Clock& clock, std::int64_t ttlSeconds)
    : storage_(storage), clock_(clock), ttlSeconds_(ttlSeconds) {}

Result<std::string> Sessions::open(const AccountRecord& account) {
  std::string token = newToken();
  SessionRecord record;
  record.tokenHash = hashToken(token);
  record.playerId = account.playerId;
  record.title = account.title;
  record.created = clock_.now();
  record.expires = ttlSeconds_ > 0 ? record.created + ttlSeconds_ : 0;
  record.accountCreated = account.created;
  auto stored = storage_.insertSession(record);
  if (!stored) return stored.error();
  return token;
}

std::int64_t Sessions::cacheEpoch() {
  using std::chrono::steady_clock;
  {
    std::lock_guard lock(cacheMutex_);
    if (epoch_ >= 0 && steady_clock::now() - epochRead_ < kEpochMaxAge) return epoch_;
  }
  // Another thread is reading it: meanwhile this call reads its session from the store.
  std::unique_lock poll(pollMutex_, std::try_to_lock);
  if (!poll.owns_lock()) return -1;
  {
    std::lock_guard lock(cacheMutex_);
    if (epoch_ >= 0 && steady_clock::now() - epochRead_ < kEpochMaxAge) return epoch_;
  }
  // Timed from before the read: a revocation committed before it is surely seen.
  const auto started = steady_clock::now();
  auto epoch = storage_.revocationEpoch();
  std::lock_guard lock(cacheMutex_);
  if (!epoch || *epoch != epoch_) cache_.clear();
  epoch_ = epoch ? *epoch : -1;
  epochRead_ = started;
  return epoch_;
}

Result<SessionRecord> Sessions::resolve(std::string_view token) {
  if (token.empty()) return fail(ErrorCode::NotAuthenticated, "no session token");
  const std::string hash = hashToken(token);
  std::int64_t epoch = -1;
  std::optional<SessionRecord> session;
  {
    // The common case, a fresh epoch and a cached session, under one lock.
    std::lock_guard lock(cacheMutex_);
    if (epoch_ >= 0 && std::chrono::steady_clock::now() - epochRead_ < kEpochMaxAge) {
      epoch = epoch_;
      if (auto it = cache_.find(hash); it != cache_.end()) session = it->second;
    }
  }
  if (epoch < 0) {
    epoch = cacheEpoch();
    std::lock_guard lock(cacheMutex_);
    if (auto it = cache_.find(hash); it != cache_.end() && epoch >= 0 && epoch_ == epoch)
      session = it->second;
  }
  if (!session) {
    auto found = storage_.findSession(hash);
    if (!found) return found.error();
    if (!found->has_value()) return fail(ErrorCode::NotAuthenticated, "unknown session token");
    session = **found;
    std::lock_guard lock(cacheMutex_);
    // Read under an epoch that has moved on since: it may be a session ended meanwhile.
    if (epoch >= 0 && epoch_ == epoch) {
      if (cache_.size() >= kCacheLimit) cache_.clear();
      cache_.emplace(hash, *session);
    }
  }
  if (session->expires != 0 && clock_.now() >= session->expires)
    return fail(ErrorCode::NotAuthenticated, "the session has expired");
  return *std::move(session);
}

Result<Done> Sessions::setBanned(const std::string& playerId, bool banned) {
  auto done = storage_.setBanned(playerId, banned, clock_.now());
  if (!done) return done;
  std::lock_guard lock(cacheMutex_);
  cache_.clear();
  epoch_ = -1;
  return done;
}

Result<std::int64_t> Sessions::deleteExpired() {
  std::int64_t total = 0;
  for (int i = 0; i < kSweepBatches; ++i) {
    auto deleted = storage_.deleteExpiredSessions(clock_.now(), kSweepBatch);
    if (!deleted) return deleted.error();
    total += *deleted;
    if (*deleted < kSweepBatch) break;
  }
  return total;
}

}  // namespace hilo::server
