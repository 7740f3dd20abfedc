// A pool of database connections that grows to its size under load.
#pragma once

#include <spdlog/spdlog.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "server/core/log_text.h"

namespace hilo::server {

// Up to `size` connections, handed out one caller at a time. `upFront` of them are made at
// once, so faults show at start; the others when a caller finds every one out. A connection
// the database refuses (too many clients, a restart) leaves the pool as it is for a second:
// callers meanwhile wait for one given back, as every caller past the size does.
template <typename Connection>
class ConnectionPool {
 public:
  using Make = std::function<std::unique_ptr<Connection>()>;

  ConnectionPool(std::size_t size, Make make,
                 std::size_t upFront = std::numeric_limits<std::size_t>::max())
      : make_(std::move(make)), size_(std::max<std::size_t>(1, size)) {
    made_ = std::min(size_, std::max<std::size_t>(1, upFront));
    for (std::size_t i = 0; i < made_; ++i) idle_.push_back(make_());
  }

  class Lease {
   public:
    Lease(ConnectionPool& pool, std::unique_ptr<Connection> c) : pool_(pool), c_(std::move(c)) {}
    ~Lease() {
      if (c_) pool_.giveBack(std::move(c_));
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Connection& operator*() { return *c_; }
    Connection* operator->() { return c_.get(); }
    // A connection that failed is replaced rather than returned.
    void discard(std::unique_ptr<Connection> replacement) { c_ = std::move(replacement); }

   private:
    ConnectionPool& pool_;
    std::unique_ptr<Connection> c_;
  };

  Lease take() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!idle_.empty()) {
        // The one this thread gave back last, when it is free: a thread and a connection
        // that keep to each other wake each other on the same cores, as one client of its
        // own would, rather than every thread waking every backend.
        auto& last = lastGiven();
        auto pick = idle_.end() - 1;
        if (last.pool == this)
          for (auto it = idle_.rbegin(); it != idle_.rend(); ++it)
            if (it->get() == last.connection) {
              pick = it.base() - 1;
              break;
            }
        std::swap(*pick, idle_.back());
        auto c = std::move(idle_.back());
        idle_.pop_back();
        return Lease(*this, std::move(c));
      }
      if (made_ < size_ && Clock::now() >= growAfter_) {
        ++made_;  // counted before it exists, so racing callers do not pass the size
        lock.unlock();
        try {
          return Lease(*this, make_());
        } catch (const std::exception& e) {
          lock.lock();
          --made_;
          growAfter_ = Clock::now() + std::chrono::seconds(1);
          spdlog::warn("event=db_pool_not_grown connections={} size={} detail={}", made_, size_,
                       logQuoted(e.what()));
        }
        continue;
      }
      // Refused a moment ago: given one back, or past the pause, try again.
      ++waiting_;
      if (made_ < size_)
        ready_.wait_until(lock, growAfter_);
      else
        ready_.wait(lock);
      --waiting_;
    }
  }

  // Connections made so far.
  std::size_t made() const {
    std::lock_guard lock(mutex_);
    return made_;
  }

 private:
  using Clock = std::chrono::steady_clock;

  struct Given {
    const ConnectionPool* pool = nullptr;
    const Connection* connection = nullptr;
  };
  static Given& lastGiven() {
    static thread_local Given given;
    return given;
  }

  void giveBack(std::unique_ptr<Connection> c) {
    lastGiven() = {this, c.get()};
    bool wake = false;
    {
      std::lock_guard lock(mutex_);
      idle_.push_back(std::move(c));
      wake = waiting_ > 0;
    }
    if (wake) ready_.notify_one();
  }

  Make make_;
  const std::size_t size_;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<std::unique_ptr<Connection>> idle_;
  std::size_t made_ = 0;
  std::size_t waiting_ = 0;
  Clock::time_point growAfter_{};
};

}  // namespace hilo::server
