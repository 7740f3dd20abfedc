// A small fixed number of password hashes at a time: argon2's memory cost times the slots is
// all the memory hashing can take, and a caller past them is told at once instead of queued.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "server/core/error.h"

namespace hilo::server {

class HashSlots {
 public:
  // 0: from the machine (a quarter of the cores, 1 to 4).
  explicit HashSlots(std::size_t slots);

  class Slot {
   public:
    // Holds nothing: for work that runs under a slot taken before.
    Slot() = default;
    explicit Slot(std::atomic<std::size_t>& used) : used_(&used) {}
    Slot(Slot&& other) noexcept : used_(other.used_) { other.used_ = nullptr; }
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    Slot& operator=(Slot&&) = delete;
    ~Slot() {
      if (used_ != nullptr) used_->fetch_sub(1, std::memory_order_release);
    }

   private:
    std::atomic<std::size_t>* used_ = nullptr;
  };

  // A slot while one is free; nothing when every slot hashes.
  std::optional<Slot> tryTake();
  // True while every slot hashes (a look, nothing taken): the next tryTake() likely fails.
  bool full() const { return used_.load(std::memory_order_relaxed) >= size_; }
  std::size_t size() const { return size_; }

 private:
  std::size_t size_;
  std::atomic<std::size_t> used_{0};
};

// What a caller past every slot is told.
Error allSlotsHashing();

// Threads for work that hashes a password, so it leaves the thread that received it: an
// event loop serving other connections is never held up by a hash. Work is taken only with a
// free slot, so it never waits behind a hash. Its slot goes back as soon as its hash is done
// (slotHere), so the storage calls after it overlap the next hash: there are twice as many
// threads as slots, though never more hashes at once than slots.
class HashPool {
 public:
  explicit HashPool(std::size_t slots);
  // Finishes the work taken, then ends the threads.
  ~HashPool();
  HashPool(const HashPool&) = delete;
  HashPool& operator=(const HashPool&) = delete;

  // Runs `work` on a hashing thread under a slot; false, at once, when every slot hashes.
  // `work` must not throw.
  bool trySubmit(std::function<void()> work);
  // A slot for a hash on the calling thread: on a hashing thread, the one its work was taken
  // with (once); elsewhere, or for a second hash, a free one.
  std::optional<HashSlots::Slot> slotHere();
  std::size_t size() const { return slots_.size(); }
  bool full() const { return slots_.full(); }

 private:
  struct Job {
    std::optional<HashSlots::Slot> slot;
    std::function<void()> work;
  };
  void serve();

  HashSlots slots_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;  // started with the first work
};

}  // namespace hilo::server
