/*
 * Makes, looks up and ends console sessions, kept in the store under the hash of their id; the
 * clear id goes only to the caller.
 */
#include "server/api/console_sessions.h"

#include <algorithm>

#include "server/domain/secrets.h"

namespace hilo::server {

ConsoleSessions::ConsoleSessions(Storage& store, const Clock& clock, std::int64_t idleSeconds,
                                 std::int64_t maxSeconds)
    : store_(store), clock_(clock), life_{idleSeconds, maxSeconds} {}

UnixSeconds ConsoleSessions::endOf(const ConsoleSessionRecord& r) const {
  // With 1800 idle and 28800 at most, a session created at 0 and last used at 28000 ends at 28800,
  // not 29800.
  return std::min(r.lastUsed + life_.idleSeconds, r.created + life_.maxSeconds);
}

Result<ConsoleSession> ConsoleSessions::create() {
  const UnixSeconds now = clock_.now();
  ConsoleSession s{newToken(), newToken(), 0};
  const ConsoleSessionRecord r{hashToken(s.id), s.csrf, now, now};
  auto kept = store_.insertConsoleSession(r, life_, now);
  if (!kept) return kept.error();
  s.expires = endOf(r);
  return s;
}

std::optional<ConsoleSession> ConsoleSessions::use(std::string_view id) {
  if (id.empty()) return std::nullopt;
  auto found = store_.useConsoleSession(hashToken(id), life_, clock_.now());
  // The outer check is for a store that failed, the inner one for no live session; the caller sees
  // both as signed out.
  if (!found || !*found) return std::nullopt;
  return ConsoleSession{std::string(id), (*found)->csrf, endOf(**found)};
}

void ConsoleSessions::remove(std::string_view id) {
  (void)store_.deleteConsoleSession(hashToken(id));
}

}  // namespace hilo::server
