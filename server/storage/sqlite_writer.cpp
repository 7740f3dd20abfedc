#include "server/storage/sqlite_writer.h"

#include <pthread.h>

#include <algorithm>

#include "server/storage/store_fault.h"

namespace hilo::server {

namespace {

// Enough to pass the fsync's cost over many calls, few enough that no caller waits long.
constexpr std::size_t kMaxBatch = 512;

// Prepared once: these run for every batch.
void step(SqliteConnection& c, const char* sql) {
  c.prepare(sql).step();
}

void tryExec(SqliteConnection& c, const char* sql) {
  try {
    step(c, sql);
  } catch (const StoreFault&) {
    // The connection rolled back on its own.
  }
}

}  // namespace

SqliteWriter::SqliteWriter(std::unique_ptr<SqliteConnection> connection, bool grouped,
                           StoreHealth* health, std::unique_ptr<SqliteLogSync> log,
                           bool answerFirst)
    : c_(std::move(connection)),
      health_(health),
      grouped_(grouped),
      log_(std::move(log)),
      answerFirst_(answerFirst) {
  if (!grouped_) return;
  answerer_ = std::thread([this] { answererLoop(); });
  writer_ = std::thread([this] { writerLoop(); });
}

SqliteWriter::~SqliteWriter() {
  if (!writer_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_one();
  writer_.join();
  {
    std::lock_guard lock(answerMutex_);
    answererStopping_ = true;
  }
  answerWork_.notify_one();
  answerer_.join();
}

void SqliteWriter::Job::await() {
  std::unique_lock lock(m);
  cv.wait(lock, [this] { return answered; });
}

// Notified under the lock: the waiter may return and free the job as soon as it sees it.
void SqliteWriter::Job::answer() {
  std::lock_guard lock(m);
  answered = true;
  cv.notify_one();
}

void SqliteWriter::run(const Body& body) {
  if (!grouped_) return runAlone(body);
  Job job(body);
  bool leader = false;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(&job);
    if (!leading_) leading_ = leader = true;
  }
  if (!leader) {
    job.await();
  } else {
    // The queue was empty (leadership is only given up on an empty queue), so this job is
    // first and its batch runs it.
    leadOnce(&job);
    bool handOver = false;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty())
        leading_ = false;
      else
        handOver = writerTurn_ = true;
    }
    if (handOver) work_.notify_one();
    // After the hand-over, so the next batch runs during this sync.
    cover(job);
  }
  if (job.failure) std::rethrow_exception(job.failure);
}

std::size_t SqliteWriter::waiting() {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

bool SqliteWriter::leadOnce(const Job* self) {
  std::deque<Job*> batch;
  {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) {
      leading_ = false;
      return false;
    }
    while (!queue_.empty() && batch.size() < kMaxBatch) {
      batch.push_back(queue_.front());
      queue_.pop_front();
    }
  }
  std::vector<Job*> ran;
  ran.reserve(batch.size());
  runBatch(batch, ran);
  if (!batch.empty()) {
    // What never ran goes first into the next transaction.
    std::lock_guard lock(mutex_);
    queue_.insert(queue_.begin(), batch.begin(), batch.end());
  }
  bool others = false;
  if (log_) unsynced_.fetch_add(ran.size(), std::memory_order_acq_rel);
  {
    std::lock_guard lock(answerMutex_);
    for (Job* job : ran)
      if (job != self) {
        toAnswer_.push_back(job);
        others = true;
      }
  }
  if (others) answerWork_.notify_one();
  return true;
}

void SqliteWriter::cover(Job& job) {
  if (!log_) return;
  struct Answered {
    std::atomic<std::size_t>& unsynced;
    ~Answered() { unsynced.fetch_sub(1, std::memory_order_acq_rel); }
  } answered{unsynced_};
  if (job.commit == 0) return;
  if (answerFirst_) {
    {
      std::lock_guard lock(answerMutex_);
      syncAfter_ = std::max(syncAfter_, job.commit);
    }
    answerWork_.notify_one();
    return;
  }
  try {
    log_->cover(job.commit);
  } catch (...) {
    job.failure = std::current_exception();
  }
}

// One sync for every commit among `jobs`: the last of them covers the ones before.
void SqliteWriter::coverAll(const std::vector<Job*>& jobs) {
  std::uint64_t last = 0;
  for (const Job* job : jobs) last = std::max(last, job->commit);
  if (last == 0 || !log_) return;
  try {
    log_->cover(last);
  } catch (...) {
    for (Job* job : jobs)
      if (job->commit != 0) job->failure = std::current_exception();
  }
}

void SqliteWriter::answererLoop() {
  pthread_setname_np(pthread_self(), "sqlite-answer");
  std::vector<Job*> answering;
  for (;;) {
    std::uint64_t syncAfter = 0;
    {
      std::unique_lock lock(answerMutex_);
      answerWork_.wait(
          lock, [this] { return !toAnswer_.empty() || syncAfter_ != 0 || answererStopping_; });
      if (toAnswer_.empty() && syncAfter_ == 0) return;
      answering.swap(toAnswer_);
      std::swap(syncAfter, syncAfter_);
    }
    if (!answerFirst_) coverAll(answering);
    if (log_) unsynced_.fetch_sub(answering.size(), std::memory_order_acq_rel);
    for (Job* job : answering) {
      syncAfter = std::max(syncAfter, job->commit);
      job->answer();
    }
    answering.clear();
    if (answerFirst_ && syncAfter != 0 && log_) {
      try {
        log_->cover(syncAfter);
      } catch (const StoreFault&) {
        // Its callers were told already: this mode exists to show that loss.
      }
    }
  }
}

// Holds leadership from a caller's hand-over until the queue is empty.
void SqliteWriter::writerLoop() {
  pthread_setname_np(pthread_self(), "sqlite-writer");
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      work_.wait(lock, [this] { return writerTurn_ || stopping_; });
      if (!writerTurn_) return;
      writerTurn_ = false;
    }
    while (leadOnce(nullptr)) {
    }
  }
}

void SqliteWriter::runAlone(const Body& body) {
  std::lock_guard lock(mutex_);
  step(*c_, "BEGIN IMMEDIATE");
  bool keep = false;
  try {
    keep = body(*c_);
  } catch (...) {
    tryExec(*c_, "ROLLBACK");
    throw;
  }
  if (!keep) return tryExec(*c_, "ROLLBACK");
  try {
    step(*c_, "COMMIT");
  } catch (const StoreFault&) {
    tryExec(*c_, "ROLLBACK");
    throw;
  }
  if (health_ != nullptr) health_->wrote();
  if (log_ && !answerFirst_) log_->cover(log_->committed());
}

// A batch of one needs no savepoint: its transaction is undone whole when it fails.
void SqliteWriter::runOnly(Job& job) {
  try {
    step(*c_, "BEGIN IMMEDIATE");
    bool keep = false;
    try {
      keep = (*job.body)(*c_);
    } catch (...) {
      job.failure = std::current_exception();
    }
    if (keep) {
      step(*c_, "COMMIT");
      if (health_ != nullptr) health_->wrote();
      if (log_) job.commit = log_->committed();
    }
  } catch (...) {
    if (!job.failure) job.failure = std::current_exception();
  }
  if (c_->inTransaction()) tryExec(*c_, "ROLLBACK");
}

// Runs what it can of `batch` in one transaction and moves those to `ran`; a write that
// leaves the transaction broken fails with everything before it, and those after it stay in
// `batch` for the next transaction (they never ran).
void SqliteWriter::runBatch(std::deque<Job*>& batch, std::vector<Job*>& ran) {
  if (batch.size() == 1) {
    Job* only = batch.front();
    batch.clear();
    ran.push_back(only);
    return runOnly(*only);
  }
  std::exception_ptr batchFailure;
  try {
    step(*c_, "BEGIN IMMEDIATE");
  } catch (...) {
    batchFailure = std::current_exception();
  }
  while (!batchFailure && !batch.empty()) {
    Job* job = batch.front();
    batch.pop_front();
    ran.push_back(job);
    try {
      step(*c_, "SAVEPOINT call");
      bool keep = false;
      try {
        keep = (*job->body)(*c_);
      } catch (...) {
        job->failure = std::current_exception();
      }
      if (!keep) step(*c_, "ROLLBACK TO call");
      step(*c_, "RELEASE call");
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
      step(*c_, "COMMIT");
      if (health_ != nullptr) health_->wrote();
      if (log_) {
        const std::uint64_t commit = log_->committed();
        for (Job* job : ran) job->commit = commit;
      }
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
}

}  // namespace hilo::server
