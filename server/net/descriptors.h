// The process's descriptor limit and the connection cap kept below it.
#pragma once

#include <cstddef>

namespace hilo::server {

// RLIMIT_NOFILE's soft limit (a large number when unlimited).
std::size_t descriptorLimit();

// Descriptors kept back from connections: the store, its files and pool, the listener, logs.
std::size_t reservedDescriptors(std::size_t limit);

// The open connections allowed under `limit` descriptors when the config sets none.
std::size_t defaultConnectionCap(std::size_t limit);

// The descriptors this process has open now.
std::size_t openDescriptors();

// defaultConnectionCap(), and no more than leaves reservedDescriptors() beside the `open`
// ones: the store's pool and the event loops grow with the threads.
std::size_t connectionCapBeside(std::size_t limit, std::size_t open);

// One descriptor held in reserve: when accept fails for want of descriptors, it is closed
// so that one waiting client can be accepted and closed at once, instead of waiting in the
// backlog while the listener reports the same error in a loop.
class ReserveDescriptor {
 public:
  ReserveDescriptor();
  ~ReserveDescriptor();
  ReserveDescriptor(const ReserveDescriptor&) = delete;
  ReserveDescriptor& operator=(const ReserveDescriptor&) = delete;

  // Accepts one pending connection on `listener` (non-blocking) and closes it; true when
  // one was there.
  bool acceptAndClose(int listener);

 private:
  int fd_ = -1;
};

}  // namespace hilo::server
