// Group commit: writes queued together share one transaction, and each succeeds or fails as
// it would alone.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "server/storage/sqlite_writer.h"
#include "server/storage/store_fault.h"
#include "tests/server/support/temp_dir.h"

namespace hilo::server::test {
namespace {

std::set<std::int64_t> rowsIn(const std::string& file) {
  SqliteConnection c(file, true);
  auto s = c.prepare("SELECT x FROM t");
  std::set<std::int64_t> out;
  while (s.step()) out.insert(s.integer(0));
  return out;
}

void insert(SqliteConnection& c, std::int64_t x) {
  c.prepare("INSERT INTO t(x) VALUES (?1)").bind(1, x).step();
}

// How one queued write behaves; each inserts its number first.
enum class Does { Keep, Refuse, Throw, LoseTransaction };

struct Case {
  Does does;
  bool answeredOk;  // returned without an exception
  bool kept;        // its row is in the file afterwards
};

class SqliteWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto c = std::make_unique<SqliteConnection>(dir_.file("w.db"), true);
    c->exec("CREATE TABLE t(x INTEGER PRIMARY KEY)");
    writer_ = std::make_unique<SqliteWriter>(std::move(c), true);
  }

  // Holds the writer with a first write until every case is queued behind it, so they all
  // go in the next transaction; returns what each caller heard.
  std::vector<bool> runQueued(const std::vector<Does>& cases, std::vector<std::thread::id>& ranOn) {
    std::vector<bool> ok(cases.size());
    ranOn.resize(cases.size());
    std::atomic<bool> holding = false;
    std::thread first([&] {
      writer_->run([&](SqliteConnection& c) {
        holding = true;
        while (writer_->waiting() < cases.size()) std::this_thread::yield();
        insert(c, 0);
        return true;
      });
    });
    while (!holding) std::this_thread::yield();
    std::vector<std::thread> callers;
    for (std::size_t i = 0; i < cases.size(); ++i)
      callers.emplace_back([&, i] {
        try {
          writer_->run([&](SqliteConnection& c) {
            ranOn[i] = std::this_thread::get_id();
            const auto x = static_cast<std::int64_t>(i + 1);
            insert(c, x);
            switch (cases[i]) {
              case Does::Keep:
                return true;
              case Does::Refuse:
                return false;
              case Does::Throw:
                insert(c, x);  // the same key again: a constraint fails
                return true;
              case Does::LoseTransaction:
                c.exec("ROLLBACK");  // as SQLite does itself on a full disk
                return true;
            }
            return true;
          });
          ok[i] = true;
        } catch (const StoreFault&) {
          ok[i] = false;
        }
      });
    first.join();
    for (auto& t : callers) t.join();
    return ok;
  }

  TempDir dir_;
  std::unique_ptr<SqliteWriter> writer_;
};

TEST_F(SqliteWriterTest, AFailingWriteIsUndoneAloneAndItsBatchMatesAreKept) {
  // Queue order is thread start order only by chance, so every case is checked on its own.
  const std::vector<Case> table = {
      {Does::Keep, true, true}, {Does::Refuse, true, false}, {Does::Throw, false, false},
      {Does::Keep, true, true}, {Does::Refuse, true, false}, {Does::Keep, true, true},
  };
  std::vector<Does> cases;
  for (const auto& c : table) cases.push_back(c.does);
  std::vector<std::thread::id> ranOn;
  const auto ok = runQueued(cases, ranOn);
  const auto rows = rowsIn(dir_.file("w.db"));
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(ok[i], table[i].answeredOk) << "case " << i;
    EXPECT_EQ(rows.count(static_cast<std::int64_t>(i + 1)), table[i].kept ? 1u : 0u)
        << "case " << i;
  }
  EXPECT_EQ(rows.count(0), 1u);
  // They were one batch: one caller ran them all.
  EXPECT_EQ(std::set<std::thread::id>(ranOn.begin(), ranOn.end()).size(), 1u);
}

TEST_F(SqliteWriterTest, AWriteThatLosesTheTransactionFailsEveryoneInItAndNoOneElse) {
  std::vector<std::thread::id> ranOn;
  const auto ok = runQueued({Does::Keep, Does::Keep, Does::LoseTransaction, Does::Keep}, ranOn);
  const auto rows = rowsIn(dir_.file("w.db"));
  // Whatever the order: nothing acknowledged is missing, nothing missing was acknowledged.
  for (std::int64_t x = 1; x <= 4; ++x)
    EXPECT_EQ(rows.count(x) == 1, ok[static_cast<std::size_t>(x - 1)]) << "write " << x;
  EXPECT_FALSE(ok[2]);
  EXPECT_EQ(rows.count(3), 0u);
  // Later writes go on in a fresh transaction.
  writer_->run([](SqliteConnection& c) {
    insert(c, 9);
    return true;
  });
  EXPECT_EQ(rowsIn(dir_.file("w.db")).count(9), 1u);
}

TEST_F(SqliteWriterTest, EveryCallerReturnsWithItsWriteCommittedAndNoneIsLost) {
  constexpr int kThreads = 16;
  constexpr int kEach = 40;
  std::atomic<int> unseen = 0;
  std::vector<std::thread> callers;
  for (int t = 0; t < kThreads; ++t)
    callers.emplace_back([&, t] {
      SqliteConnection reader(dir_.file("w.db"), true);
      for (int i = 0; i < kEach; ++i) {
        const std::int64_t x = 1 + t * kEach + i;
        writer_->run([&](SqliteConnection& c) {
          insert(c, x);
          return true;
        });
        // Another connection sees a write only once its commit is synced.
        auto s = reader.prepare("SELECT 1 FROM t WHERE x = ?1");
        if (!s.bind(1, x).step()) ++unseen;
      }
    });
  for (auto& t : callers) t.join();
  EXPECT_EQ(unseen, 0);
  EXPECT_EQ(rowsIn(dir_.file("w.db")).size(), std::size_t{kThreads * kEach});
}

// The checkpointer copies the log's rest on the writer's thread only when no one waits.
TEST_F(SqliteWriterTest, AWriteIsAloneUntilAnotherWaitsBehindIt) {
  bool aloneFirst = false;
  bool aloneWithOneWaiting = true;
  std::thread other;
  writer_->run([&](SqliteConnection& c) {
    aloneFirst = writer_->alone();
    other = std::thread([&] {
      writer_->run([](SqliteConnection& c2) {
        insert(c2, 2);
        return true;
      });
    });
    while (writer_->waiting() < 1) std::this_thread::yield();
    aloneWithOneWaiting = writer_->alone();
    insert(c, 1);
    return true;
  });
  other.join();
  EXPECT_TRUE(aloneFirst);
  EXPECT_FALSE(aloneWithOneWaiting);
  EXPECT_TRUE(writer_->alone());
  EXPECT_EQ(rowsIn(dir_.file("w.db")).size(), 2u);
}

}  // namespace
}  // namespace hilo::server::test
