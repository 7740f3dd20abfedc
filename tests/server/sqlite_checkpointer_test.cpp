// Checkpoints beside the writer: the log is copied back and starts over under unbroken
// writes, and nothing written is lost.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "server/storage/sqlite_checkpointer.h"
#include "tests/server/support/temp_dir.h"

namespace hilo::server::test {
namespace {

TEST(SqliteCheckpointerTest, TheLogStaysShortUnderUnbrokenWritesAndLosesNothing) {
  TempDir dir;
  const std::string file = dir.file("c.db");
  constexpr int kWrites = 20 * SqliteCheckpointer::kEvery;
  std::int64_t passes = 0;
  std::uintmax_t logBytes = 0;
  {
    SqliteCheckpointer checkpointer(file, SqliteSync::Normal);
    SqliteConnection writer(file, false);
    writer.exec("CREATE TABLE t(x INTEGER PRIMARY KEY)");
    checkpointer.watch(writer);
    // One frame a commit: without checkpoints the log would hold all of them.
    for (int i = 0; i < kWrites; ++i)
      writer.prepare("INSERT INTO t(x) VALUES (?1)").bind(1, std::int64_t{i}).step();
    passes = checkpointer.passes();
    // The log is overwritten from its start, never shortened: its size is its longest.
    logBytes = std::filesystem::file_size(file + "-wal");
  }
  EXPECT_GT(passes, 0);
  EXPECT_LT(logBytes, std::uintmax_t{8 * SqliteCheckpointer::kEvery} * (4096 + 24));
  SqliteConnection c(file, false);
  auto s = c.prepare("SELECT count(*), sum(x) FROM t");
  ASSERT_TRUE(s.step());
  EXPECT_EQ(s.integer(0), kWrites);
  EXPECT_EQ(s.integer(1), std::int64_t{kWrites} * (kWrites - 1) / 2);
}

// A lone writer copies what the pass beside it left, and its log starts over; a writer with
// others waiting leaves that to a later pass, and its log grows on. A reader's snapshot holds
// the pass short of the log's end. The log is overwritten from its start, never shortened:
// its size is its longest.
TEST(SqliteCheckpointerTest, ALoneWriterCopiesWhatThePassLeftAndItsLogStartsOver) {
  constexpr int kEvery = SqliteCheckpointer::kEvery;
  for (const bool alone : {true, false}) {
    SCOPED_TRACE(alone ? "alone" : "others waiting");
    TempDir dir;
    const std::string file = dir.file("c.db");
    const auto logFrames = [&] { return std::filesystem::file_size(file + "-wal") / (4096 + 24); };
    SqliteCheckpointer checkpointer(file, SqliteSync::Normal);
    SqliteConnection writer(file, false);
    writer.exec("CREATE TABLE t(x INTEGER PRIMARY KEY)");
    checkpointer.watch(writer, [&] { return alone; });
    std::int64_t x = 0;
    const auto write = [&](int n) {
      for (int i = 0; i < n; ++i)
        writer.prepare("INSERT INTO t(x) VALUES (?1)").bind(1, x++).step();
    };
    write(kEvery / 2);
    SqliteConnection reader(file, false);
    reader.exec("BEGIN");
    reader.prepare("SELECT count(*) FROM t").step();
    write(kEvery / 2 + kEvery / 10);
    for (int i = 0; i < 1000 && checkpointer.passes() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(checkpointer.passes(), 0);
    reader.exec("COMMIT");
    const auto before = logFrames();
    write(kEvery / 2);
    if (alone)
      EXPECT_LT(logFrames(), before + kEvery / 4);
    else
      EXPECT_GE(logFrames(), before + kEvery / 2);
    auto s = writer.prepare("SELECT count(*) FROM t");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.integer(0), x);
  }
}

}  // namespace
}  // namespace hilo::server::test
