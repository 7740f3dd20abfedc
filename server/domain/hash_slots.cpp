#include "server/domain/hash_slots.h"

#include <algorithm>
#include <thread>

namespace hilo::server {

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

}  // namespace hilo::server
