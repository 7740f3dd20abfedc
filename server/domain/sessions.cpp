#include "server/domain/sessions.h"

#include "server/domain/secrets.h"

namespace hilo::server {

namespace {

constexpr auto kEpochMaxAge = std::chrono::seconds(1);
// A sweep deletes this many expired sessions per statement, and at most kSweepBatches
// statements, so it never holds the store for long.
constexpr std::int64_t kSweepBatch = 1000;
constexpr int kSweepBatches = 20;

}  // namespace

Sessions::Sessions(Storage& storage, const Clock& clock, std::int64_t ttlSeconds,
                   std::size_t cacheBytes)
    : storage_(storage), clock_(clock), ttlSeconds_(ttlSeconds), cache_(cacheBytes) {}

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

std::int64_t Sessions::freshEpoch() const {
  const std::int64_t epoch = epoch_.load(std::memory_order_acquire);
  if (epoch < 0) return -1;
  const auto read = std::chrono::steady_clock::time_point(
      std::chrono::steady_clock::duration(epochRead_.load(std::memory_order_relaxed)));
  return std::chrono::steady_clock::now() - read < kEpochMaxAge ? epoch : -1;
}

void Sessions::forget() {
  std::lock_guard lock(epochMutex_);
  ++forgets_;
  forgetLocked();
}

void Sessions::forgetLocked() {
  // First the epoch, then the cache: a session read under the old epoch is kept only while
  // the epoch is unchanged, under its shard's lock, so none is left behind.
  epoch_.store(-1);
  cache_.clear();
}

std::int64_t Sessions::cacheEpoch() {
  if (const auto epoch = freshEpoch(); epoch >= 0) return epoch;
  // Another thread is reading it: meanwhile this call reads its session from the store.
  std::unique_lock poll(pollMutex_, std::try_to_lock);
  if (!poll.owns_lock()) return -1;
  if (const auto epoch = freshEpoch(); epoch >= 0) return epoch;
  std::uint64_t forgets = 0;
  {
    std::lock_guard lock(epochMutex_);
    forgets = forgets_;
  }
  // Timed from before the read: a revocation committed before it is surely seen.
  const auto started = std::chrono::steady_clock::now();
  auto epoch = storage_.revocationEpoch();
  std::lock_guard lock(epochMutex_);
  // This process ended sessions meanwhile: what was read may be from before, so it is not
  // taken; the next call reads the epoch again.
  if (forgets_ != forgets) return -1;
  if (!epoch || *epoch != epoch_.load()) forgetLocked();
  if (!epoch) return -1;
  epochRead_.store(started.time_since_epoch().count(), std::memory_order_relaxed);
  epoch_.store(*epoch, std::memory_order_release);
  return *epoch;
}

Result<SessionRecord> Sessions::resolve(std::string_view token) {
  if (token.empty()) return fail(ErrorCode::NotAuthenticated, "no session token");
  const std::string hash = hashToken(token);
  const std::int64_t epoch = cacheEpoch();
  std::optional<SessionRecord> session;
  if (epoch >= 0) session = cache_.find(hash);
  if (!session) {
    auto found = storage_.findSession(hash);
    if (!found) return found.error();
    if (!found->has_value()) return fail(ErrorCode::NotAuthenticated, "unknown session token");
    session = **found;
    cache_.put(*session, epoch_, epoch);
  }
  if (session->expires != 0 && clock_.now() >= session->expires)
    return fail(ErrorCode::NotAuthenticated, "the session has expired");
  return *std::move(session);
}

Result<Done> Sessions::setBanned(const std::string& playerId, bool banned,
                                 const AuditEntry* audit) {
  auto done = storage_.setBanned(playerId, banned, clock_.now(), audit);
  if (!done) return done;
  forget();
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
