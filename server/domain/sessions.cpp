#include "server/domain/sessions.h"

#include "server/domain/secrets.h"

namespace hilo::server {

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
  auto stored = storage_.insertSession(record);
  if (!stored) return stored.error();
  return token;
}

namespace {

constexpr std::size_t kCacheLimit = 100000;

}  // namespace

Result<SessionRecord> Sessions::resolve(std::string_view token) {
  if (token.empty()) return fail(ErrorCode::NotAuthenticated, "no session token");
  const std::string hash = hashToken(token);
  std::optional<SessionRecord> session;
  {
    std::lock_guard lock(cacheMutex_);
    if (auto it = cache_.find(hash); it != cache_.end()) session = it->second;
  }
  if (!session) {
    auto found = storage_.findSession(hash);
    if (!found) return found.error();
    if (!found->has_value()) return fail(ErrorCode::NotAuthenticated, "unknown session token");
    session = **found;
    std::lock_guard lock(cacheMutex_);
    if (cache_.size() >= kCacheLimit) cache_.clear();
    cache_.emplace(hash, *session);
  }
  if (session->expires != 0 && clock_.now() >= session->expires)
    return fail(ErrorCode::NotAuthenticated, "the session has expired");
  return *std::move(session);
}

}  // namespace hilo::server
