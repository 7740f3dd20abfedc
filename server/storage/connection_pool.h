// A fixed pool of database connections.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace hilo::server {

// A fixed set of connections handed out one caller at a time; a caller waits
// when all are out. Connections are made up front so faults show at start.
template <typename Connection>
class ConnectionPool {
 public:
  ConnectionPool(std::size_t size, const std::function<std::unique_ptr<Connection>()>& make) {
    for (std::size_t i = 0; i < size; ++i) idle_.push_back(make());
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
    ready_.wait(lock, [&] { return !idle_.empty(); });
    auto c = std::move(idle_.back());
    idle_.pop_back();
    return Lease(*this, std::move(c));
  }

 private:
  void giveBack(std::unique_ptr<Connection> c) {
    {
      std::lock_guard lock(mutex_);
      idle_.push_back(std::move(c));
    }
    ready_.notify_one();
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace hilo::server
