// Sessions: opened at login, resolved from bearer tokens.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/core/clock.h"
#include "server/storage/storage.h"

namespace hilo::server {

// Opens sessions for accounts and resolves bearer tokens back to them.
// Only the token's hash is stored, so a copy of the database grants nothing.
class Sessions {
 public:
  // ttlSeconds 0: sessions never expire.
  Sessions(Storage& storage, const Clock& clock, std::int64_t ttlSeconds);

  // A fresh token for the account.
  Result<std::string> open(const AccountRecord& account);
  // NotAuthenticated for an empty, unknown or expired token.
  Result<SessionRecord> resolve(std::string_view token);

 private:
  Storage& storage_;
  const Clock& clock_;
  std::int64_t ttlSeconds_;
  // Sessions never change once stored, so a found one can be kept: this saves a
  // storage read on every call. Bounded; emptied when full.
  std::mutex cacheMutex_;
  std::unordered_map<std::string, SessionRecord> cache_;
};

}  // namespace hilo::server
