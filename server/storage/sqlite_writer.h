// The one connection that writes a SQLite file, with group commit.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>

#include "server/storage/sqlite_connection.h"

namespace hilo::server {

// Runs write transactions on the file's one writing connection. Grouped, a thread of its
// own takes every write waiting and runs them one after another in a single transaction,
// each in a savepoint of its own: a write that fails is undone alone and its batch-mates
// keep theirs; one COMMIT (one fsync under synchronous=FULL) then makes the whole batch
// durable, and only after it does any of its callers return. Ungrouped, each write is its
// own transaction on the caller's thread, behind a mutex.
class SqliteWriter {
 public:
  // The body writes through the connection and answers whether to keep what it wrote.
  using Body = std::function<bool(SqliteConnection&)>;

  SqliteWriter(std::unique_ptr<SqliteConnection> connection, bool grouped);
  ~SqliteWriter();
  SqliteWriter(const SqliteWriter&) = delete;
  SqliteWriter& operator=(const SqliteWriter&) = delete;

  // Returns once the write is durable (or undone); rethrows what the body threw, and
  // StoreFault when the transaction holding it could not commit.
  void run(const Body& body);

 private:
  struct Job {
    const Body* body;
    std::exception_ptr failure;
    std::binary_semaphore done{0};
  };

  void loop();
  void runBatch(std::deque<Job*>& batch);
  void runAlone(const Body& body);

  std::unique_ptr<SqliteConnection> c_;
  std::mutex mutex_;  // ungrouped: the transaction; grouped: the queue
  std::condition_variable wake_;
  std::deque<Job*> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace hilo::server
