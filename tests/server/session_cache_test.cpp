// The session cache: held to its budget, and what goes when it is spent is what was used
// longest ago.
#include "server/domain/session_cache.h"

#include <gtest/gtest.h>

namespace hilo::server::test {
namespace {

SessionRecord session(int n) {
  const std::string id = std::to_string(n);
  return SessionRecord{
      std::string(64 - id.size(), 'a') + id, "PLAYER" + std::string(10, '0'), "HILO", 1, 0, 1};
}

const std::atomic<std::int64_t> kEpoch{7};

TEST(SessionCacheTest, StaysWithinItsBudgetAndKeepsWhatWasUsedLast) {
  const std::size_t each = SessionCache::cost(session(0));
  // About ten sessions a shard.
  SessionCache cache(32 * 10 * each);
  const SessionRecord active = session(-1);
  cache.put(active, kEpoch, 7);
  for (int i = 0; i < 20'000; ++i) {
    cache.put(session(i), kEpoch, 7);
    ASSERT_TRUE(cache.find(active.tokenHash)) << "a session in use went after " << i << " others";
  }
  EXPECT_LE(cache.bytes(), 32 * 10 * each);
  EXPECT_GE(cache.size(), 32u * 8);  // every shard about full, none emptied whole
  EXPECT_FALSE(cache.find(session(0).tokenHash)) << "the oldest unused session stayed";
  EXPECT_TRUE(cache.find(session(19'999).tokenHash)) << "the newest session went";
  const auto found = cache.find(active.tokenHash);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->playerId, active.playerId);
}

TEST(SessionCacheTest, ASessionReadUnderAnEpochThatMovedIsNotKept) {
  SessionCache cache(1 << 20);
  cache.put(session(1), kEpoch, 6);
  cache.put(session(2), kEpoch, -1);
  EXPECT_EQ(cache.size(), 0u);
  cache.put(session(3), kEpoch, 7);
  cache.put(session(3), kEpoch, 7);  // two threads' reads of one session keep it once
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_GT(cache.bytes(), 0u);
  EXPECT_LE(cache.bytes(), SessionCache::cost(session(3)));  // a copy's texts may be smaller
  cache.clear();
  EXPECT_FALSE(cache.find(session(3).tokenHash));
  EXPECT_EQ(cache.bytes(), 0u);
}

}  // namespace
}  // namespace hilo::server::test
