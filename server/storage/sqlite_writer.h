// The one connection that writes a SQLite file, with group commit.
#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>

#include "server/storage/sqlite_connection.h"

namespace hilo::server {

// Runs write transactions on the file's one writing connection. Grouped, the caller that
// finds no transaction running leads one: it takes every write waiting (its own first) and
// runs them one after another in a single transaction, each in a savepoint of its own, so a
// write that fails is undone alone and its batch-mates keep theirs; one COMMIT (one fsync
// under synchronous=FULL) then makes the whole batch durable, and only after it does any of
// its callers return. Writes that arrived meanwhile are led by the first of their callers.
// A lone write thus runs on its caller's thread with no hand-off. Ungrouped, each write is
// its own transaction, behind a mutex.
class SqliteWriter {
 public:
  // The body writes through the connection and answers whether to keep what it wrote.
  using Body = std::function<bool(SqliteConnection&)>;

  SqliteWriter(std::unique_ptr<SqliteConnection> connection, bool grouped);
  SqliteWriter(const SqliteWriter&) = delete;
  SqliteWriter& operator=(const SqliteWriter&) = delete;

  // Returns once the write is durable (or undone); rethrows what the body threw, and
  // StoreFault when the transaction holding it could not commit.
  void run(const Body& body);
  // Grouped: the writes queued for the next transaction.
  std::size_t waiting();

 private:
  struct Job {
    explicit Job(const Body& b) : body(&b) {}
    const Body* body;
    std::exception_ptr failure;
    // Both written before `wake` is released.
    bool finished = false;
    bool lead = false;
    std::binary_semaphore wake{0};
  };

  void lead();
  // Runs what it can of the batch in one transaction; marks those jobs finished.
  void runBatch(std::deque<Job*>& batch);
  void runOnly(std::deque<Job*>& batch);
  void runAlone(const Body& body);

  std::unique_ptr<SqliteConnection> c_;
  bool grouped_;
  std::mutex mutex_;  // ungrouped: the transaction; grouped: the queue and leadership
  std::deque<Job*> queue_;
  bool leading_ = false;  // one leader at a time owns the connection
};

}  // namespace hilo::server
