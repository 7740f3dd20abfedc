// The connection pool grows only as far as callers need connections at once, never past its
// size, and a connection the database refuses leaves callers waiting for one, not failing.
#include "server/storage/connection_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace hilo::server::test {
namespace {

struct Fake {
  int id;
};

// Callers that each take a connection and hold it until released.
class Holders {
 public:
  explicit Holders(ConnectionPool<Fake>& pool) : pool_(pool) {}
  ~Holders() { releaseAll(); }
  void hold() {
    threads_.emplace_back([this] {
      auto lease = pool_.take();
      std::unique_lock lock(mutex_);
      ++taken_;
      changed_.notify_all();
      changed_.wait(lock, [&] { return toRelease_ > 0 || all_; });
      if (toRelease_ > 0) --toRelease_;
    });
  }
  // Waits until `n` connections were taken in all.
  void waitTaken(int n) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return taken_ == n; });
  }
  int taken() {
    std::lock_guard lock(mutex_);
    return taken_;
  }
  void releaseOne() {
    std::lock_guard lock(mutex_);
    ++toRelease_;
    changed_.notify_all();
  }
  void releaseAll() {
    {
      std::lock_guard lock(mutex_);
      all_ = true;
      changed_.notify_all();
    }
    for (auto& t : threads_) t.join();
    threads_.clear();
  }

 private:
  ConnectionPool<Fake>& pool_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int taken_ = 0;
  int toRelease_ = 0;
  bool all_ = false;
};

TEST(ConnectionPool, GrowsAsCallersNeedConnectionsAtOnceUpToItsSize) {
  std::atomic<int> made{0};
  ConnectionPool<Fake> pool(
      3, [&] { return std::make_unique<Fake>(Fake{++made}); }, 1);
  EXPECT_EQ(made, 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(pool.take()->id, 1);  // one caller at a time: one
  Holders holders(pool);
  for (int i = 0; i < 4; ++i) holders.hold();
  holders.waitTaken(3);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(holders.taken(), 3);  // the fourth waits
  EXPECT_EQ(made, 3);
  holders.releaseOne();
  holders.waitTaken(4);  // and gets the one given back
  EXPECT_EQ(made, 3);
}

TEST(ConnectionPool, RefusedConnectionsLeaveCallersWaitingAndGrowthResumesLater) {
  std::atomic<int> made{0};
  std::atomic<bool> refuse{false};
  ConnectionPool<Fake> pool(
      4,
      [&] {
        if (refuse) throw std::runtime_error("too many clients already");
        return std::make_unique<Fake>(Fake{++made});
      },
      1);
  refuse = true;
  Holders holders(pool);
  holders.hold();
  holders.hold();
  holders.waitTaken(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(holders.taken(), 1);  // refused: the second waits rather than fail
  EXPECT_EQ(pool.made(), 1u);
  holders.releaseOne();
  holders.waitTaken(2);  // and is served by the one given back
  refuse = false;
  holders.hold();  // finds none idle, waits out the pause, then grows the pool
  holders.waitTaken(3);
  EXPECT_EQ(pool.made(), 2u);
}

TEST(ConnectionPool, AThreadGetsBackTheConnectionItGaveBackWhileItIsFree) {
  std::atomic<int> made{0};
  ConnectionPool<Fake> pool(2, [&] { return std::make_unique<Fake>(Fake{++made}); });
  using Lease = ConnectionPool<Fake>::Lease;
  std::unique_ptr<Lease> mine(new Lease(pool.take()));
  std::unique_ptr<Lease> theirs(new Lease(pool.take()));
  const int id = (*mine)->id;
  mine.reset();
  // Given back after mine, so the most recent one free is theirs.
  std::thread([&] { theirs.reset(); }).join();
  {
    auto held = pool.take();
    EXPECT_EQ(held->id, id);
    EXPECT_NE(pool.take()->id, id);  // mine is out: another free one will do
  }
  EXPECT_EQ(made, 2);
}

}  // namespace
}  // namespace hilo::server::test
