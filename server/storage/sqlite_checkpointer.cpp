/*
 * Runs checkpoints on a second connection, whose thread sleeps until the writer's commit hook asks
 * for a pass. The hook hands the log's length to committed(), which weighs copying on the writer's
 * own thread against asking for a pass. The copying_ flag, guarded by the mutex, keeps the two
 * threads from checkpointing at once.
 */
#include "server/storage/sqlite_checkpointer.h"

#include <pthread.h>

namespace hilo::server {

SqliteCheckpointer::SqliteCheckpointer(const std::string& path, SqliteSync sync) : c_(path, sync) {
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

void SqliteCheckpointer::watch(SqliteConnection& writer, std::function<bool()> alone) {
  alone_ = std::move(alone);
  writer.onCommit([this, &writer](int frames) { committed(writer, frames); });
}

std::int64_t SqliteCheckpointer::passes() {
  std::lock_guard lock(mutex_);
  return passes_;
}

void SqliteCheckpointer::committed(SqliteConnection& writer, int frames) {
  if (frames < requestedAt_) requestedAt_ = copiedAt_ = 0;  // the log started over
  // At least 100 new frames must separate the writer's own copies: after one at 1010, the next is
  // considered at 1110.
  if (frames - copiedAt_ >= kEvery / 10) {
    if (frames >= kLimit) {
      copyRest(writer, frames, true);
      return;  // tried again after the next commit when a checkpoint ran beside it
    }
    if (requestedAt_ > 0 && alone_ && alone_() && copyRest(writer, frames, false)) return;
  }
  if (frames - requestedAt_ < kEvery) return;
  requestedAt_ = frames;
  {
    std::lock_guard lock(mutex_);
    pending_ = true;
    ++requested_;
  }
  wanted_.notify_one();
}

bool SqliteCheckpointer::copyRest(SqliteConnection& writer, int frames, bool anyway) {
  {
    std::lock_guard lock(mutex_);
    if (copying_ || (!anyway && served_ != requested_)) return false;
    copying_ = true;
  }
  copiedAt_ = frames;
  writer.checkpoint();
  {
    std::lock_guard lock(mutex_);
    copying_ = false;
  }
  // The thread goes back to sleep if a request reaches it while copying_ is set, so it is woken
  // again here.
  wanted_.notify_one();
  return true;
}

void SqliteCheckpointer::loop() {
  pthread_setname_np(pthread_self(), "sqlite-ckpt");
  std::unique_lock lock(mutex_);
  for (;;) {
    wanted_.wait(lock, [this] { return (pending_ && !copying_) || stopping_; });
    if (stopping_) return;
    pending_ = false;
    copying_ = true;
    // Noted before unlocking: a request made during the checkpoint raises requested_ past this, so
    // copyRest still sees a pass outstanding.
    const std::int64_t serving = requested_;
    lock.unlock();
    c_.checkpoint();
    lock.lock();
    copying_ = false;
    served_ = serving;
    ++passes_;
  }
}

}  // namespace hilo::server
