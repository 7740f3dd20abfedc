// Checkpoints beside the writer: the log is copied back and starts over under unbroken
// writes, and nothing written is lost.
#include <gtest/gtest.h>

#include <filesystem>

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
    SqliteCheckpointer checkpointer(file, false);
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

}  // namespace
}  // namespace hilo::server::test
