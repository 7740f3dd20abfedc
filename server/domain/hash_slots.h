// A small fixed number of password hashes at a time: argon2's memory cost times the slots is
// all the memory hashing can take, and a caller past them is told at once instead of queued.
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>

namespace hilo::server {

class HashSlots {
 public:
  // 0: from the machine (a quarter of the cores, 1 to 4).
  explicit HashSlots(std::size_t slots);

  class Slot {
   public:
    explicit Slot(std::atomic<std::size_t>& used) : used_(&used) {}
    Slot(Slot&& other) noexcept : used_(other.used_) { other.used_ = nullptr; }
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    Slot& operator=(Slot&&) = delete;
    ~Slot() {
      if (used_ != nullptr) used_->fetch_sub(1, std::memory_order_release);
    }

   private:
    std::atomic<std::size_t>* used_;
  };

  // A slot while one is free; nothing when every slot hashes.
  std::optional<Slot> tryTake();
  std::size_t size() const { return size_; }

 private:
  std::size_t size_;
  std::atomic<std::size_t> used_{0};
};

}  // namespace hilo::server
