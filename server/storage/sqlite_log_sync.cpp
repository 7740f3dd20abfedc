#include "server/storage/sqlite_log_sync.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "server/storage/store_fault.h"

namespace hilo::server {

namespace {

int openLog(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw StoreFault("cannot open " + path + ": " + std::strerror(errno));
  return fd;
}

}  // namespace

SqliteLogSync::SqliteLogSync(std::string dbPath)
    : walPath_(std::move(dbPath) + "-wal"), fd_(openLog(walPath_)) {}

SqliteLogSync::~SqliteLogSync() {
  if (fd_ >= 0) ::close(fd_);
}

// SQLite removes the log only when its last connection closes, which the server's own
// connections prevent; should it go anyway, syncing the old file would cover nothing.
void SqliteLogSync::reopenIfReplaced() {
  struct stat st {};
  if (::fstat(fd_, &st) == 0 && st.st_nlink > 0) return;
  const int fresh = openLog(walPath_);
  ::close(fd_);
  fd_ = fresh;
}

void SqliteLogSync::cover(std::uint64_t n) {
  std::lock_guard lock(mutex_);
  if (synced_ >= n) return;
  if (failed_) throw StoreFault("the write-ahead log could not be synced earlier");
  // Every commit numbered so far has returned, so its frames are in the file already.
  const std::uint64_t through = commits_.load(std::memory_order_acquire);
  reopenIfReplaced();
  if (::fdatasync(fd_) != 0) {
    failed_ = true;
    throw StoreFault(std::string("cannot sync the write-ahead log: ") + std::strerror(errno));
  }
  synced_ = through;
}

}  // namespace hilo::server
