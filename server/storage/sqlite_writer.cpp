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
    : c_(std::move(connection)), grouped_(grouped) {}

void SqliteWriter::run(const Body& body) {
  if (!grouped_) return runAlone(body);
  Job job(body);
  bool leader = false;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(&job);
    if (!leading_) leading_ = leader = true;
  }
  // Woken either finished or made the next leader; a leader's own job runs in its batch.
  while (!leader) {
    job.wake.acquire();
    if (job.finished) break;
    leader = job.lead;
  }
  if (leader) lead();
  if (job.failure) std::rethrow_exception(job.failure);
}

std::size_t SqliteWriter::waiting() {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

// The leader's job is first in the queue, so it always runs in this batch.
void SqliteWriter::lead() {
  std::deque<Job*> batch;
  {
    std::lock_guard lock(mutex_);
    while (!queue_.empty() && batch.size() < kMaxBatch) {
      batch.push_back(queue_.front());
      queue_.pop_front();
    }
  }
  Job* self = batch.front();
  std::vector<Job*> ran(batch.begin(), batch.end());
  runBatch(batch);
  ran.resize(ran.size() - batch.size());  // what is left never ran
  Job* next = nullptr;
  {
    std::lock_guard lock(mutex_);
    queue_.insert(queue_.begin(), batch.begin(), batch.end());
    if (queue_.empty()) {
      leading_ = false;
    } else {
      next = queue_.front();
      next->lead = true;
    }
  }
  for (Job* job : ran)
    if (job != self) job->wake.release();
  if (next != nullptr) next->wake.release();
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

// A batch of one needs no savepoint: its transaction is undone whole when it fails.
void SqliteWriter::runOnly(std::deque<Job*>& batch) {
  Job* job = batch.front();
  batch.pop_front();
  try {
    c_->exec("BEGIN IMMEDIATE");
    bool keep = false;
    try {
      keep = (*job->body)(*c_);
    } catch (...) {
      job->failure = std::current_exception();
    }
    if (keep) {
      c_->exec("COMMIT");
      storeFaulted().store(false, std::memory_order_relaxed);
    }
  } catch (...) {
    if (!job->failure) job->failure = std::current_exception();
  }
  if (c_->inTransaction()) tryExec(*c_, "ROLLBACK");
  job->finished = true;
}

// Runs what it can of `batch` in one transaction and answers those; a write that leaves the
// transaction broken fails with everything before it, and those after it stay in `batch`
// for the next transaction (they never ran).
void SqliteWriter::runBatch(std::deque<Job*>& batch) {
  if (batch.size() == 1) return runOnly(batch);
  std::vector<Job*> ran;
  ran.reserve(batch.size());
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
  for (Job* job : ran) job->finished = true;
}

}  // namespace hilo::server
