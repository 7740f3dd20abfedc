// Sessions: opened at login, resolved from bearer tokens, ended by a ban.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>

#include "server/core/clock.h"
#include "server/domain/session_cache.h"
#include "server/storage/storage.h"

namespace hilo::server {

// Opens sessions for accounts and resolves bearer tokens back to them.
// Only the token's hash is stored, so a copy of the database grants nothing.
class Sessions {
 public:
  // ttlSeconds 0: sessions never expire. The cache keeps sessions up to cacheBytes.
  Sessions(Storage& storage, const Clock& clock, std::int64_t ttlSeconds,
           std::size_t cacheBytes = kDefaultCacheBytes);

  // About 300 bytes a session: a million players' sessions in 512 MiB.
  static constexpr std::size_t kDefaultCacheBytes = std::size_t{512} << 20;

  // A fresh token for the account; PlayerBanned for a banned player.
  Result<std::string> open(const AccountRecord& account);
  // NotAuthenticated for an empty, unknown, expired or ended token.
  Result<SessionRecord> resolve(std::string_view token);
  // Bans or lets back a player; either way every session of the player ends. This process
  // forgets them at once, every other process on the store within a second.
  Result<Done> setBanned(const std::string& playerId, bool banned,
                         const AuditEntry* audit = nullptr);
  // Deletes expired sessions in bounded batches; answers how many went.
  Result<std::int64_t> deleteExpired();

 private:
  // The revocation epoch the cache holds for, read again when a second old;
  // -1 while it is not known, when the cache must not be used.
  std::int64_t cacheEpoch();

  Storage& storage_;
  const Clock& clock_;
  std::int64_t ttlSeconds_;
  // A found session is kept so that most calls cost no storage read. Every other process
  // may end sessions, so the cache holds only while the store's revocation epoch, read at
  // most a second ago, stays the same.
  SessionCache cache_;
  // Fresh: read less than a second ago. -1 when it is not.
  std::int64_t freshEpoch() const;
  // Sets the epoch unknown and empties the cache: nothing cached under the old one stays.
  void forget();
  void forgetLocked();  // epochMutex_ held

  // epoch_ is -1 while it is not known, when the cache must not be used; epochRead_ is the
  // steady clock's count when it was read, stored before epoch_ so that an epoch seen
  // carries its time.
  std::atomic<std::int64_t> epoch_{-1};
  std::atomic<std::chrono::steady_clock::rep> epochRead_{0};
  std::mutex pollMutex_;  // one thread reads the epoch at a time
  // Orders setting a newly read epoch against this process's own ends of sessions: an epoch
  // read before one of them is never set after it.
  std::mutex epochMutex_;
  std::uint64_t forgets_ = 0;
};

}  // namespace hilo::server
