// The operator console's sign-ins: random session ids, each with its own CSRF token.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/core/clock.h"
#include "server/storage/storage.h"

namespace hilo::server {

struct ConsoleSession {
  std::string id;    // the cookie's value; only its hash is kept
  std::string csrf;  // sent back by the page in a header with every change
  UnixSeconds expires = 0;
};

// Sessions live in the store, so a cookie from one process works on every other on it, and a
// restart signs nobody out. A session ends after `idleSeconds` without a call, and
// `maxSeconds` after its sign-in at the latest. Thread-safe.
class ConsoleSessions {
 public:
  ConsoleSessions(Storage& store, const Clock& clock, std::int64_t idleSeconds,
                  std::int64_t maxSeconds);

  // ServiceUnavailable when the store cannot keep it.
  Result<ConsoleSession> create();
  // The live session of a cookie value, its idle time renewed; nullopt when unknown or ended
  // (or the store cannot say).
  std::optional<ConsoleSession> use(std::string_view id);
  void remove(std::string_view id);
  std::int64_t maxSeconds() const { return life_.maxSeconds; }

 private:
  UnixSeconds endOf(const ConsoleSessionRecord& r) const;

  Storage& store_;
  const Clock& clock_;
  ConsoleSessionLife life_;
};

}  // namespace hilo::server
