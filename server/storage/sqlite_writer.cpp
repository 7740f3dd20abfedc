#include "server/storage/sqlite_writer.h"

#include "server/storage/store_fault.h"

namespace hilo::server {

namespace {

// Enough to pass the fsync's cost over many calls, few enough that no caller waits long.
constexpr std::size_t kMaxBatch = 512;

void tryExec(SqliteConnection& c, const char* sql) {
  try {
    c.exec(sql);
  } catch (const StoreFault&) {
    // The connection rolled back on its own.
  }
}

}  // namespace

SqliteWriter::SqliteWriter(std::unique_ptr<SqliteConnection> connection, bool grouped)
    : c_(std::move(connection)) {
  if (grouped) thread_ = std::thread([this] { loop(); });
}

SqliteWriter::~SqliteWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void SqliteWriter::run(const Body& body) {
  if (!thread_.joinable()) return runAlone(body);
  Job job{&body, nullptr};
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(&job);
  }
  wake_.notify_one();
  job.done.acquire();
  if (job.failure) std::rethrow_exception(job.failure);
}

void SqliteWriter::runAlone(const Body& body) {
  std::lock_guard lock(mutex_);
  c_->exec("BEGIN IMMEDIATE");
  bool keep = false;
  try {
    keep = body(*c_);
  } catch (...) {
    tryExec(*c_, "ROLLBACK");
    throw;
  }
  if (!keep) return tryExec(*c_, "ROLLBACK");
  try {
    c_->exec("COMMIT");
  } catch (const StoreFault&) {
    tryExec(*c_, "ROLLBACK");
    throw;
  }
  storeFaulted().store(false, std::memory_order_relaxed);
}

void SqliteWriter::loop() {
  std::deque<Job*> batch;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty() || !batch.empty(); });
      if (stopping_ && queue_.empty() && batch.empty()) return;
      while (!queue_.empty() && batch.size() < kMaxBatch) {
        batch.push_back(queue_.front());
        queue_.pop_front();
      }
    }
    runBatch(batch);
  }
}

// Runs what it can of `batch` in one transaction and answers those; a write that leaves the
// transaction broken fails with everything before it, and those after it stay in `batch`
// for the next transaction (they never ran).
void SqliteWriter::runBatch(std::deque<Job*>& batch) {
  std::vector<Job*> ran;
  std::exception_ptr batchFailure;
  try {
    c_->exec("BEGIN IMMEDIATE");
  } catch (...) {
    batchFailure = std::current_exception();
  }
  while (!batchFailure && !batch.empty()) {
    Job* job = batch.front();
    batch.pop_front();
    ran.push_back(job);
    try {
      c_->prepare("SAVEPOINT call").step();
      bool keep = false;
      try {
        keep = (*job->body)(*c_);
      } catch (...) {
        job->failure = std::current_exception();
      }
      if (!keep) c_->prepare("ROLLBACK TO call").step();
      c_->prepare("RELEASE call").step();
    } catch (...) {
      // The savepoint itself failed: the transaction may be gone with every write in it.
      batchFailure = job->failure ? job->failure : std::current_exception();
    }
    if (!batchFailure && !c_->inTransaction())
      batchFailure =
          job->failure ? job->failure : std::make_exception_ptr(StoreFault("transaction lost"));
  }
  if (!batchFailure) {
    try {
      c_->exec("COMMIT");
      storeFaulted().store(false, std::memory_order_relaxed);
    } catch (...) {
      batchFailure = std::current_exception();
    }
  }
  if (batchFailure) {
    if (c_->inTransaction()) tryExec(*c_, "ROLLBACK");
    // Nothing of this transaction is kept: no caller in it may hear otherwise.
    // When not even BEGIN went through, every write waiting meets the same fault.
    if (ran.empty()) {
      ran.assign(batch.begin(), batch.end());
      batch.clear();
    }
    for (Job* job : ran) job->failure = batchFailure;
  }
  for (Job* job : ran) job->done.release();
}

}  // namespace hilo::server
