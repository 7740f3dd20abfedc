#include "server/storage/sqlite_checkpointer.h"

#include <pthread.h>

namespace hilo::server {

SqliteCheckpointer::SqliteCheckpointer(const std::string& path, bool fullSync)
    : c_(path, fullSync) {
  thread_ = std::thread([this] { loop(); });
}

SqliteCheckpointer::~SqliteCheckpointer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wanted_.notify_one();
  thread_.join();
}

void SqliteCheckpointer::watch(SqliteConnection& writer) {
  writer.onCommit([this, &writer](int frames) { committed(writer, frames); });
}

std::int64_t SqliteCheckpointer::passes() {
  std::lock_guard lock(mutex_);
  return passes_;
}

void SqliteCheckpointer::committed(SqliteConnection& writer, int frames) {
  if (frames < requestedAt_) requestedAt_ = copiedAt_ = 0;  // the log started over
  if (frames >= kLimit && frames - copiedAt_ >= kEvery / 10) {
    {
      std::lock_guard lock(mutex_);
      if (copying_) return;  // tried again after the next commit
      copying_ = true;
    }
    copiedAt_ = frames;
    writer.checkpoint();
    {
      std::lock_guard lock(mutex_);
      copying_ = false;
    }
    wanted_.notify_one();
    return;
  }
  if (frames - requestedAt_ < kEvery) return;
  requestedAt_ = frames;
  {
    std::lock_guard lock(mutex_);
    pending_ = true;
  }
  wanted_.notify_one();
}

void SqliteCheckpointer::loop() {
  pthread_setname_np(pthread_self(), "sqlite-ckpt");
  std::unique_lock lock(mutex_);
  for (;;) {
    wanted_.wait(lock, [this] { return (pending_ && !copying_) || stopping_; });
    if (stopping_) return;
    pending_ = false;
    copying_ = true;
    lock.unlock();
    c_.checkpoint();
    lock.lock();
    copying_ = false;
    ++passes_;
  }
}

}  // namespace hilo::server
