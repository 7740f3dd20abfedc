// Stands in for the engine's queue of main-thread work: answers posted from any thread run
// when the test drains it.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace hilo::test {

class MainQueue {
 public:
  std::function<void(std::function<void()>)> poster() {
    return [this](std::function<void()> work) {
      {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
      }
      ready_.notify_all();
    };
  }

  // Runs queued work until `done` holds; false when nothing more arrives for a long while.
  bool runUntil(const std::function<bool()>& done) {
    while (!done()) {
      std::function<void()> next;
      {
        std::unique_lock lock(mutex_);
        if (!ready_.wait_for(lock, std::chrono::seconds(30), [this] { return !work_.empty(); }))
          return false;
        next = std::move(work_.front());
        work_.pop_front();
      }
      next();
    }
    return true;
  }

  // Runs what is queued now.
  void drain() {
    std::deque<std::function<void()>> now;
    {
      std::lock_guard lock(mutex_);
      now.swap(work_);
    }
    for (auto& w : now) w();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> work_;
};

}  // namespace hilo::test
