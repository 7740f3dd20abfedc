// One suite over both persistent stores: same typing rules; the SQLite one also keeps its values
// across a reopen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "services/SqliteStore.h"
#include "sim/MemoryStore.h"

namespace hilo {
namespace {

// Each test in the suite runs twice, with false for the memory store and true for the SQLite one,
// and reaches the store only through store(). SetUp picks a fresh path and calls reopen(), which a
// test may call again to see what lasts. For SQLite that means a new connection to the same file,
// while the memory store simply stays.
std::string tempPath() {
  static int n = 0;
  return (std::filesystem::temp_directory_path() /
          ("hilo-store-" + std::to_string(getpid()) + "-" + std::to_string(n++) + ".db"))
      .string();
}

class StoreTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    path_ = tempPath();
    reopen();
  }
  void TearDown() override {
    // The database is closed before its files are deleted. SQLite may leave "-wal" and "-shm"
    // files beside it; removing one that does not exist is no error.
    store_.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path_ + suffix);
  }
  bool sqlite() const { return GetParam(); }
  void reopen() {
    // Without this reset the new store would open the file while the old one still held it,
    // because the assignment destroys the old object last.
    store_.reset();
    if (sqlite())
      store_ = std::make_unique<services::SqliteStore>(path_);
    else if (!memory_)
      memory_ = std::make_unique<sim::MemoryStore>();
  }
  platform::Store& store() { return sqlite() ? *store_ : *memory_; }

  std::string path_;
  std::unique_ptr<platform::Store> store_;
  std::unique_ptr<sim::MemoryStore> memory_;
};

TEST_P(StoreTest, AbsentKeysReadAsTheDefault) {
  EXPECT_EQ(store().getInt("nothing"), 0);
  EXPECT_EQ(store().getInt("nothing", 7), 7);
  EXPECT_EQ(store().getFloat("nothing"), 0.0f);
  EXPECT_EQ(store().getText("nothing"), "");
  EXPECT_FALSE(store().has("nothing"));
}

TEST_P(StoreTest, AKeyHoldsOneKindOfValue) {
  store().setInt("k", 5);
  EXPECT_EQ(store().getInt("k"), 5);
  // The key holds an integer, so reading it as text gives the default "d", not "5".
  EXPECT_EQ(store().getText("k", "d"), "d");
  store().setText("k", "five");
  // Setting a text replaced the integer: the default -1 comes back, not the earlier 5.
  EXPECT_EQ(store().getInt("k", -1), -1);
  EXPECT_EQ(store().getText("k"), "five");
  store().setFloat("k", 2.5f);
  EXPECT_EQ(store().getFloat("k"), 2.5f);
}

TEST_P(StoreTest, ValuesSurviveAReopen) {
  store().setInt("TotalWinCountSave", 2147483647);
  // The smallest int is written as a subtraction because 2147483648 does not fit an int literal.
  store().setInt("neg", -2147483647 - 1);
  // A power of two is exact in binary, so the comparison after the reopen can be exact too.
  store().setFloat("f", -0.125f);
  store().setText("t", "it's \"quoted\"; DROP TABLE store;--");
  store().setText("empty", "");
  store().setInt("gone", 1);
  store().remove("gone");
  reopen();
  EXPECT_EQ(store().getInt("TotalWinCountSave"), 2147483647);
  EXPECT_EQ(store().getInt("neg"), -2147483647 - 1);
  EXPECT_EQ(store().getFloat("f"), -0.125f);
  EXPECT_EQ(store().getText("t"), "it's \"quoted\"; DROP TABLE store;--");
  // An empty text reads the same as an absent key, so only has() can tell that it was kept.
  EXPECT_TRUE(store().has("empty"));
  EXPECT_FALSE(store().has("gone"));
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "Sqlite" : "Memory";
                         });

TEST(SqliteStore, AnUnopenableFileIsAClearError) {
  EXPECT_THROW(services::SqliteStore("/nonexistent-dir/x/store.db"), std::runtime_error);
}

}  // namespace
}  // namespace hilo
