// Copies a SQLite file's write-ahead log back into the file beside the writer.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "server/storage/sqlite_connection.h"

namespace hilo::server {

// Checkpoints on a connection and thread of its own, so that a commit does not wait while a
// thousand pages are copied and the file is synced. The writer's connection reports the
// log's length after each commit. A checkpoint beside a busy writer never leaves the log all
// copied when a commit begins, and only then does SQLite start the log over; so the writer,
// after a commit, copies the few frames left itself, once no checkpoint runs beside it: past
// kLimit frames, or, when no other write waits, as soon as this thread's pass is done. A lone
// writer's log then starts over near SQLite's own length: until a log first starts over, each
// commit grows its file, and syncing a file's new length costs more than an overwrite.
class SqliteCheckpointer {
 public:
  // Frames written between checkpoints (SQLite's own default).
  static constexpr int kEvery = 1000;
  static constexpr int kLimit = 4 * kEvery;

  SqliteCheckpointer(const std::string& path, SqliteSync sync);
  ~SqliteCheckpointer();
  SqliteCheckpointer(const SqliteCheckpointer&) = delete;
  SqliteCheckpointer& operator=(const SqliteCheckpointer&) = delete;

  // Takes over the writer's checkpoints; the writer must go before this does. `alone`, asked
  // on the writer's thread after a commit, answers whether no other write waits.
  void watch(SqliteConnection& writer, std::function<bool()> alone = {});
  // Checkpoints run on this one's thread so far.
  std::int64_t passes();

 private:
  void committed(SqliteConnection& writer, int frames);
  // Copies the rest of the log on the writer's thread; false when a checkpoint runs already
  // or, unless `anyway`, when this thread's pass of the log is not done yet.
  bool copyRest(SqliteConnection& writer, int frames, bool anyway);
  void loop();

  SqliteConnection c_;
  std::function<bool()> alone_;
  int requestedAt_ = 0;  // writer's thread only
  int copiedAt_ = 0;     // writer's thread only
  std::mutex mutex_;
  std::condition_variable wanted_;
  bool pending_ = false;
  std::int64_t requested_ = 0;  // passes asked for
  std::int64_t served_ = 0;     // the last of them a pass has finished
  bool copying_ = false;        // a checkpoint runs, on either thread
  bool stopping_ = false;
  std::int64_t passes_ = 0;
  std::thread thread_;
};

}  // namespace hilo::server
