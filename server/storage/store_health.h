// Whether a store's latest write failed, and its faults since start; one per store, so two
// stores in one process each report their own.
#pragma once

#include <atomic>
#include <cstdint>

namespace hilo::server {

class StoreHealth {
 public:
  // A transaction failed in the database (a full disk, a damaged page, a lost connection).
  void faulted() {
    faulted_.store(true, std::memory_order_relaxed);
    faults_.fetch_add(1, std::memory_order_relaxed);
  }
  // A write was made durable: any kind, one statement or many, a player's or the probe's.
  void wrote() {
    if (faulted_.load(std::memory_order_relaxed)) faulted_.store(false, std::memory_order_relaxed);
  }
  // The latest fault came after the latest durable write: reads may still work on a full
  // disk while writes do not.
  bool writesFailing() const { return faulted_.load(std::memory_order_relaxed); }
  std::uint64_t faults() const { return faults_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> faulted_{false};
  std::atomic<std::uint64_t> faults_{0};
};

}  // namespace hilo::server
