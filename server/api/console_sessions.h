// The operator console's sign-ins: random session ids, each with its own CSRF token.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "server/core/clock.h"

namespace hilo::server {

struct ConsoleSession {
  std::string id;    // the cookie's value; only its hash is kept
  std::string csrf;  // sent back by the page in a header with every change
  UnixSeconds expires = 0;
};

// Sessions live in this process's memory: a restart signs every operator out. A session ends
// after `idleSeconds` without a call, and `maxSeconds` after its sign-in at the latest.
// Thread-safe.
class ConsoleSessions {
 public:
  ConsoleSessions(const Clock& clock, std::int64_t idleSeconds, std::int64_t maxSeconds);

  ConsoleSession create();
  // The live session of a cookie value, its idle time renewed; nullopt when unknown or ended.
  std::optional<ConsoleSession> use(std::string_view id);
  void remove(std::string_view id);
  std::int64_t maxSeconds() const { return maxSeconds_; }

 private:
  struct Entry {
    std::string csrf;
    UnixSeconds created = 0;
    UnixSeconds lastUsed = 0;
  };
  UnixSeconds endOf(const Entry& e) const;
  void prune(UnixSeconds now);

  const Clock& clock_;
  std::int64_t idleSeconds_;
  std::int64_t maxSeconds_;
  std::mutex mutex_;
  std::map<std::string, Entry> byHash_;
};

}  // namespace hilo::server
