/*
 * Derives a connection cap from the process's descriptor limit and current use, never below 16,
 * and keeps one spare descriptor to give up when a waiting client must be turned away.
 */
#include "server/net/descriptors.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <limits>

namespace hilo::server {

std::size_t descriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return std::numeric_limits<int>::max();
  return static_cast<std::size_t>(limit.rlim_cur);
}

std::size_t reservedDescriptors(std::size_t limit) {
  return std::max<std::size_t>(64, limit / 8);
}

std::size_t defaultConnectionCap(std::size_t limit) {
  const std::size_t reserved = reservedDescriptors(limit);
  // With a limit of 1024, 128 are reserved and 896 remain; at 80 or below the floor of 16 applies.
  return limit > reserved + 16 ? limit - reserved : 16;
}

std::size_t openDescriptors() {
  std::error_code ec;
  std::size_t n = 0;
  for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end;
       it.increment(ec))
    ++n;
  // The count includes the iterator's own descriptor; an unreadable directory gives 0.
  return n;
}

std::size_t connectionCapBeside(std::size_t limit, std::size_t open) {
  const std::size_t margin = reservedDescriptors(limit);
  // Adding before comparing keeps the unsigned subtraction from wrapping: 1024 with 200 open
  // leaves 696.
  const std::size_t room = limit > open + margin + 16 ? limit - open - margin : 16;
  return std::min(defaultConnectionCap(limit), room);
}

ReserveDescriptor::ReserveDescriptor() : fd_(open("/dev/null", O_RDONLY | O_CLOEXEC)) {}

ReserveDescriptor::~ReserveDescriptor() {
  if (fd_ >= 0) close(fd_);
}

bool ReserveDescriptor::acceptAndClose(int listener) {
  // Never wait here: the listener may have nothing pending by now.
  pollfd pending{listener, POLLIN, 0};
  if (poll(&pending, 1, 0) <= 0) return false;
  if (fd_ >= 0) close(fd_);
  const int client = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (client >= 0) close(client);
  // Reopened only after the client is closed, so its descriptor can be reused; on failure fd_ is
  // -1 and the next call tries again.
  fd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
  return client >= 0;
}

}  // namespace hilo::server
