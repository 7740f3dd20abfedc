// The one connection that writes a SQLite file, with group commit.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "server/storage/sqlite_connection.h"
#include "server/storage/sqlite_log_sync.h"
#include "server/storage/store_health.h"

namespace hilo::server {

// Runs write transactions on the file's one writing connection. Grouped, writes that wait
// share a transaction: they run one after another, each in a savepoint of its own, so a
// write that fails is undone alone and its batch-mates keep theirs; one COMMIT (one fsync
// under synchronous=FULL) then makes the whole batch durable, and only after it does any of
// its callers return. A caller that finds the connection idle runs its write itself, on its
// own thread with no hand-off; writes that arrive meanwhile are left to the writer's thread,
// which runs batch after batch while any wait, so under load no batch waits for a sleeping
// thread to wake before it starts; a third thread wakes the callers of a committed batch
// while the next one runs. Ungrouped, each write is its own transaction, behind a mutex.
// Given a log sync (synchronous=NORMAL), COMMIT leaves the log unsynced and the writer syncs
// it itself before any caller of the batch hears back: the third thread syncs for the
// callers it wakes, a leading caller for itself, and the next batch runs meanwhile.
class SqliteWriter {
 public:
  // The body writes through the connection and answers whether to keep what it wrote.
  using Body = std::function<bool(SqliteConnection&)>;

  // `health` (when given) hears of every commit. `answerFirst` answers callers before their
  // log sync: a control for the power-cut test, which must then find answered writes lost.
  SqliteWriter(std::unique_ptr<SqliteConnection> connection, bool grouped,
               StoreHealth* health = nullptr, std::unique_ptr<SqliteLogSync> log = nullptr,
               bool answerFirst = false);
  ~SqliteWriter();
  SqliteWriter(const SqliteWriter&) = delete;
  SqliteWriter& operator=(const SqliteWriter&) = delete;

  // Returns once the write is durable (or undone); rethrows what the body threw, and
  // StoreFault when the transaction holding it could not commit.
  void run(const Body& body);
  // Grouped: the writes queued for the next transaction.
  std::size_t waiting();
  // No write waits for its turn behind the one running. Ungrouped, its waiters cannot be
  // seen (they wait on the lock the running write holds), so it answers true.
  // Callers of commits whose log sync is still to come count too: the writer's next commit
  // comes soon after theirs, and a checkpoint on the writer's thread would hold it.
  bool alone() {
    return !grouped_ || (waiting() == 0 && unsynced_.load(std::memory_order_acquire) == 0);
  }

 private:
  struct Job {
    explicit Job(const Body& b) : body(&b) {}
    // Blocks without spinning: a spinning waiter takes the core the writer needs.
    void await();
    void answer();

    const Body* body;
    std::exception_ptr failure;  // written before answer()
    std::uint64_t commit = 0;    // the log sync's number of the commit that kept it
    std::mutex m;
    std::condition_variable cv;
    bool answered = false;
  };

  // Takes a batch, runs it and answers its callers, except `self` (the caller leading).
  // False when the queue was empty: leadership is then given up.
  bool leadOnce(const Job* self);
  void writerLoop();
  void answererLoop();
  // Runs what it can of the batch in one transaction; moves those jobs to `ran`.
  void runBatch(std::deque<Job*>& batch, std::vector<Job*>& ran);
  void runOnly(Job& job);
  void runAlone(const Body& body);
  // The caller's own commit made durable; a failed sync becomes its failure.
  void cover(Job& job);
  void coverAll(const std::vector<Job*>& jobs);

  std::unique_ptr<SqliteConnection> c_;
  StoreHealth* health_;
  bool grouped_;
  std::unique_ptr<SqliteLogSync> log_;
  bool answerFirst_;
  std::mutex mutex_;  // ungrouped: the transaction; grouped: the queue and leadership
  std::deque<Job*> queue_;
  bool leading_ = false;     // one leader at a time owns the connection
  bool writerTurn_ = false;  // leadership handed to the writer's thread
  bool stopping_ = false;
  std::condition_variable work_;
  std::thread writer_;
  // Committed jobs whose callers are still to be woken.
  std::mutex answerMutex_;
  std::vector<Job*> toAnswer_;
  std::uint64_t syncAfter_ = 0;
  std::atomic<std::size_t> unsynced_ = 0;  // committed callers not yet answered  // answerFirst_:
                                           // the commit to sync once its callers know
  bool answererStopping_ = false;
  std::condition_variable answerWork_;
  std::thread answerer_;
};

}  // namespace hilo::server
