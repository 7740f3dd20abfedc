#include "server/domain/hash_slots.h"

#include <algorithm>
#include <system_error>

namespace hilo::server {

namespace {

constexpr std::size_t kThreadsPerSlot = 2;

// On a hashing thread: its pool and the slot of the work it runs, until the work takes it.
thread_local const HashPool* hashingFor = nullptr;
thread_local std::optional<HashSlots::Slot>* heldHere = nullptr;

}  // namespace

HashSlots::HashSlots(std::size_t slots)
    : size_(slots != 0 ? slots
                       : std::clamp<std::size_t>(std::thread::hardware_concurrency() / 4, 1, 4)) {}

std::optional<HashSlots::Slot> HashSlots::tryTake() {
  std::size_t used = used_.load(std::memory_order_relaxed);
  do {
    if (used >= size_) return std::nullopt;
  } while (!used_.compare_exchange_weak(used, used + 1, std::memory_order_acquire,
                                        std::memory_order_relaxed));
  return Slot(used_);
}

Error allSlotsHashing() {
  return {ErrorCode::RateLimited, "the server checks too many passwords; try again"};
}

HashPool::HashPool(std::size_t slots) : slots_(slots) {}

HashPool::~HashPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& t : threads_) t.join();
}

bool HashPool::trySubmit(std::function<void()> work) {
  auto slot = slots_.tryTake();
  if (!slot) return false;
  {
    std::lock_guard lock(mutex_);
    // Threads start on first use: a backend that never hashes off its caller's thread (the
    // game's simulated one) has none.
    try {
      while (threads_.size() < kThreadsPerSlot * slots_.size())
        threads_.emplace_back([this] { serve(); });
    } catch (const std::system_error&) {
      // Out of threads: the ones started share the work; with none it is refused.
      if (threads_.empty()) return false;
    }
    jobs_.push_back({std::move(*slot), std::move(work)});
  }
  ready_.notify_one();
  return true;
}

std::optional<HashSlots::Slot> HashPool::slotHere() {
  if (hashingFor == this && heldHere != nullptr && heldHere->has_value()) {
    std::optional<HashSlots::Slot> held(std::move(**heldHere));
    heldHere->reset();
    return held;
  }
  return slots_.tryTake();
}

void HashPool::serve() {
  hashingFor = this;
  for (;;) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    heldHere = &job.slot;
    job.work();
    heldHere = nullptr;
    // The work's captures go before its slot, if it kept it: a new job finds their memory
    // given back.
    job.work = nullptr;
  }
}

}  // namespace hilo::server
