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

Result<SessionRecord> Sessions::resolve(std::string_view token) {
  if (token.empty()) return fail(ErrorCode::NotAuthenticated, "no session token");
  auto found = storage_.findSession(hashToken(token));
  if (!found) return found.error();
  if (!found->has_value()) return fail(ErrorCode::NotAuthenticated, "unknown session token");
  const SessionRecord& session = **found;
  if (session.expires != 0 && clock_.now() >= session.expires)
    return fail(ErrorCode::NotAuthenticated, "the session has expired");
  return session;
}

}  // namespace hilo::server
