// Makes a SQLite file's committed log durable from outside the connection that wrote it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace hilo::server {

// Under synchronous=NORMAL a COMMIT writes the log but does not sync it, so the write lock is
// free again before the disk has the commit. The writer numbers each commit as it returns
// and, before answering any caller of it, has cover() sync the log: a commit is covered by
// the first fdatasync begun after it. Callers that arrive while a sync runs wait for it and
// then see whether it covered them, so a crowd of callers shares one sync while the writer
// goes on with the next batch.
class SqliteLogSync {
 public:
  // `dbPath` is the database file; its log is dbPath + "-wal", which must exist (WAL mode).
  explicit SqliteLogSync(std::string dbPath);
  ~SqliteLogSync();
  SqliteLogSync(const SqliteLogSync&) = delete;
  SqliteLogSync& operator=(const SqliteLogSync&) = delete;

  // Called on the writer's thread once a COMMIT has returned: that commit's number.
  std::uint64_t committed() { return commits_.fetch_add(1, std::memory_order_acq_rel) + 1; }
  // Returns once commit `n` is on the disk; throws StoreFault when the sync fails (the
  // commit may then be lost and no caller of it may hear it was kept). A failed sync may
  // have dropped the kernel's dirty pages, so a later one proves nothing: every later call
  // fails too, until the store is opened again.
  void cover(std::uint64_t n);

 private:
  void reopenIfReplaced();

  std::string walPath_;
  std::atomic<std::uint64_t> commits_ = 0;
  std::mutex mutex_;  // one sync at a time; the fields below
  std::uint64_t synced_ = 0;
  bool failed_ = false;
  int fd_ = -1;
};

}  // namespace hilo::server
