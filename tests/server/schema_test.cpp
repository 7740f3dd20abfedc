// Schema versions: an unversioned store upgrades in place with its data, steps apply once and
// in order however many processes start at once, a failed step changes nothing, and a store
// newer than the build is refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "server/storage/postgres_schema.h"
#include "server/storage/postgres_storage.h"
#include "server/storage/sqlite_schema.h"
#include "server/storage/sqlite_storage.h"
#include "tests/server/support/server_process.h"
#include "tests/server/support/test_storage.h"

namespace hilo::server::test {
namespace {

// The player of each fixture.
const std::string kSqlitePlayer = "7FADB2FADEDB5348";
const std::string kPostgresPlayer = "1B61B5F1BBE15D1A";

std::string fixture(const std::string& name) {
  return std::string(HILO_SOURCE_DIR) + "/tests/server/fixtures/" + name;
}

// A file that cannot be opened reads as empty text rather than throwing, so a missing log or
// fixture shows up in the caller's next check.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The real steps and one more that fails if it runs twice.
std::vector<Migration> withExtraStep(std::span<const Migration> real, const char* sql) {
  std::vector<Migration> steps(real.begin(), real.end());
  // The extra step takes the number after the last real one: if the real steps end at 5, it is
  // version 6, and latestVersion of the result is 6. The tests compare the store's version with
  // that.
  steps.push_back({latestVersion(real) + 1, "test_step", sql});
  return steps;
}

// With no IF NOT EXISTS, a second run fails on the table that is already there, and the row count
// shows how often the INSERT took effect.
const char* const kOnceOnly =
    "CREATE TABLE once_only (x INTEGER); INSERT INTO once_only VALUES (1);";
// The CREATE succeeds and the INSERT then fails on a missing table, so a half_done table left in
// the store means the step was not undone as a whole.
const char* const kHalfDone =
    "CREATE TABLE half_done (x INTEGER); INSERT INTO no_such_table VALUES (1);";

// Six starts at once, as six processes on one store; answers how many failed.
int startTogether(const std::function<void()>& start) {
  // Atomic because the six threads below may count failures at the same moment.
  std::atomic<int> failed{0};
  {
    // The inner block ends before the count is read: destroying the vector joins each jthread, so
    // no start is still running when the function returns its answer.
    std::vector<std::jthread> starts;
    for (int i = 0; i < 6; ++i)
      starts.emplace_back([&] {
        // An exception leaving a thread's function would end the whole test program, so it is
        // recorded as a failure of this test and counted instead.
        try {
          start();
        } catch (const std::exception& e) {
          ADD_FAILURE() << e.what();
          ++failed;
        }
      });
  }
  return failed;
}

// Despite the name it does not skip: GTEST_SKIP returns only from the function it stands in, so
// the test itself must check for an empty url. When there is a database, it is reset first, so
// nothing an earlier test stored is carried over.
std::string pgUrlOrSkip() {
  const std::string url = postgresUrl();
  if (!url.empty()) resetPostgres(url);
  return url;
}

TEST(SchemaSqlite, UnversionedStoreUpgradesInPlaceWithItsData) {
  TempDir dir;
  const std::string db = dir.file("old.db");
  {
    // A bare connection loads the old tables without running any migration, which the version 0
    // below confirms. The upgrade happens when SqliteStorage opens the same file.
    SqliteConnection old(db, false);
    old.exec(readFile(fixture("unversioned-sqlite.sql")).c_str());
    EXPECT_EQ(sqliteSchemaVersion(old), 0);
  }
  SqliteStorage s(db);
  EXPECT_EQ(s.balances(kSqlitePlayer).value().at("CO"), 25);
  EXPECT_EQ(s.ledger(kSqlitePlayer).value().size(), 9u);
  // The fixture's 25 coins and 5 more make 30, so the upgraded store takes writes on top of the
  // old balance.
  EXPECT_EQ(s.applyDelta(kSqlitePlayer, "CO", 5, reason::kAdd, 1).value(), 30);
  SqliteConnection check(db, false);
  EXPECT_EQ(sqliteSchemaVersion(check), latestVersion(sqliteMigrations()));
  // The earning bucket's mark moved beside its balance.
  auto mark =
      check.prepare("SELECT credit_mark_ms FROM balances WHERE player_id = ?1 AND code = 'CO'");
  mark.bind(1, kSqlitePlayer);
  ASSERT_TRUE(mark.step());
  EXPECT_EQ(mark.integer(0), 1798995082378);
  // Preparing this query needs credit_marks to exist, so the table is still there after the
  // upgrade but holds no rows.
  EXPECT_FALSE(check.prepare("SELECT 1 FROM credit_marks").step());
}

TEST(SchemaPostgres, UnversionedStoreUpgradesInPlaceWithItsData) {
  const std::string url = pgUrlOrSkip();
  if (url.empty() || std::system("command -v psql >/dev/null") != 0)
    GTEST_SKIP() << "needs PostgreSQL and psql";
  // Without ON_ERROR_STOP psql carries on past a failing statement and still exits 0, so a partly
  // loaded fixture would pass the assertion below. Only standard output is dropped; error messages
  // still reach the test's output.
  const std::string load = "psql -q -v ON_ERROR_STOP=1 -d '" + url + "' -f '" +
                           fixture("unversioned-postgres.sql") + "' >/dev/null";
  ASSERT_EQ(std::system(load.c_str()), 0);
  {
    PgConnection old(url);
    EXPECT_EQ(postgresSchemaVersion(old), 0);
  }
  PostgresStorage s(url, 2);
  EXPECT_EQ(s.balances(kPostgresPlayer).value().at("CO"), 25);
  EXPECT_EQ(s.ledger(kPostgresPlayer).value().size(), 9u);
  EXPECT_EQ(s.applyDelta(kPostgresPlayer, "CO", 5, reason::kAdd, 1).value(), 30);
  PgConnection check(url);
  EXPECT_EQ(postgresSchemaVersion(check), latestVersion(postgresMigrations()));
}

// Both stores number the same steps, so one version means one schema whatever the store.
TEST(Schema, BothStoresKnowTheSameVersions) {
  const auto sqlite = sqliteMigrations();
  const auto postgres = postgresMigrations();
  // Asserted rather than expected, because the loop indexes both lists by the length of the first.
  ASSERT_EQ(sqlite.size(), postgres.size());
  for (std::size_t i = 0; i < sqlite.size(); ++i) {
    // Versions run from 1 without gaps: the step at index 0 is version 1, at index 1 version 2.
    // The latest version is therefore also the number of steps.
    EXPECT_EQ(sqlite[i].version, static_cast<int>(i) + 1);
    EXPECT_EQ(postgres[i].version, sqlite[i].version);
    EXPECT_STREQ(postgres[i].name, sqlite[i].name);
  }
}

TEST(SchemaSqlite, ConcurrentStartsApplyEachStepOnce) {
  TempDir dir;
  const std::string db = dir.file("race.db");
  const auto steps = withExtraStep(sqliteMigrations(), kOnceOnly);
  EXPECT_EQ(startTogether([&] {
              // Each thread opens its own connection, so the starts compete through the database
              // file as separate processes would, not through a shared handle.
              SqliteConnection c(db, false);
              migrateSqlite(c, steps);
            }),
            0);
  SqliteConnection c(db, false);
  EXPECT_EQ(sqliteSchemaVersion(c), latestVersion(steps));
  auto rows = c.prepare("SELECT count(*) FROM once_only");
  ASSERT_TRUE(rows.step());
  EXPECT_EQ(rows.integer(0), 1);
}

TEST(SchemaPostgres, ConcurrentStartsApplyEachStepOnce) {
  const std::string url = pgUrlOrSkip();
  if (url.empty()) GTEST_SKIP() << "PostgreSQL is not available (HILO_TEST_PG_URL unset)";
  const auto steps = withExtraStep(postgresMigrations(), kOnceOnly);
  EXPECT_EQ(startTogether([&] {
              PgConnection c(url);
              migratePostgres(c, steps);
            }),
            0);
  PgConnection c(url);
  EXPECT_EQ(postgresSchemaVersion(c), latestVersion(steps));
  EXPECT_EQ(c.query("SELECT count(*) FROM once_only", {}).integer(0, 0), 1);
  // One row is recorded for each applied step, and as versions count up from 1, the number of rows
  // equals the latest version. A step recorded twice would make it larger.
  EXPECT_EQ(c.query("SELECT count(*) FROM schema_migrations", {}).integer(0, 0),
            latestVersion(steps));
}

// A step that fails half way leaves the store at the version before it, without its half.
TEST(SchemaSqlite, AFailedStepChangesNothing) {
  TempDir dir;
  const std::string db = dir.file("half.db");
  SqliteConnection c(db, false);
  EXPECT_THROW(migrateSqlite(c, withExtraStep(sqliteMigrations(), kHalfDone)), StoreFault);
  // The real steps were applied to the empty file before the extra one failed, and they stay: the
  // version is the last real one, not 0.
  EXPECT_EQ(sqliteSchemaVersion(c), latestVersion(sqliteMigrations()));
  EXPECT_FALSE(c.prepare("SELECT 1 FROM sqlite_master WHERE name = 'half_done'").step());
}

TEST(SchemaPostgres, AFailedStepChangesNothing) {
  const std::string url = pgUrlOrSkip();
  if (url.empty()) GTEST_SKIP() << "PostgreSQL is not available (HILO_TEST_PG_URL unset)";
  PgConnection c(url);
  EXPECT_THROW(migratePostgres(c, withExtraStep(postgresMigrations(), kHalfDone)), StoreFault);
  EXPECT_EQ(postgresSchemaVersion(c), latestVersion(postgresMigrations()));
  // to_regclass answers NULL for a table that does not exist, where naming it in a FROM would
  // raise an error. PostgreSQL writes a true boolean as "t".
  EXPECT_EQ(c.query("SELECT to_regclass('half_done') IS NULL", {}).text(0, 0), "t");
}

// The stored version is looked for as "version N" and the build's own in brackets. With a build at
// 5 and a store at 6, the text must hold both "version 6" and "(version 5)".
void expectNamesBothVersions(const std::string& text, int stored, int known) {
  EXPECT_NE(text.find("version " + std::to_string(stored)), std::string::npos) << text;
  EXPECT_NE(text.find("(version " + std::to_string(known) + ")"), std::string::npos) << text;
}

// An older build must not serve a store a newer one upgraded: it refuses at start, naming both
// versions, and the process exits 1 at once.
TEST(SchemaSqlite, NewerStoreIsRefusedNamingBothVersions) {
  TempDir dir;
  const std::string db = dir.file("newer.db");
  const int known = latestVersion(sqliteMigrations());
  { SqliteStorage made(db); }
  {
    SqliteConnection c(db, false);
    // Only the number SQLite keeps in the file's header changes. The tables remain those this
    // build made, so a refusal can come only from the version check.
    c.exec(("PRAGMA user_version = " + std::to_string(known + 1)).c_str());
  }
  try {
    SqliteStorage s(db);
    // Reached only if the constructor did not throw. An exception of another type is not caught
    // here and fails the test too.
    ADD_FAILURE() << "a newer store was opened";
  } catch (const SchemaTooNew& e) {
    expectNamesBothVersions(e.what(), known + 1, known);
  }
  const std::string log = dir.file("server.log");
  // Port 0 lets the system pick a free port, so the run cannot clash with another server. The log
  // takes standard error as well, since 2>&1 follows the redirection to the file.
  const std::string run = std::string(HILO_SERVER_BINARY) + " --listen 127.0.0.1:0 --db '" + db +
                          "' >'" + log + "' 2>&1";
  const int status = std::system(run.c_str());
  // std::system waits for the process and returns a wait status, not the exit code, so WEXITSTATUS
  // means something only once WIFEXITED holds.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  const std::string text = readFile(log);
  EXPECT_NE(text.find("event=storage_open_failed"), std::string::npos) << text;
  expectNamesBothVersions(text, known + 1, known);
}

TEST(SchemaPostgres, NewerStoreIsRefusedAtOnceNamingBothVersions) {
  const std::string url = pgUrlOrSkip();
  if (url.empty()) GTEST_SKIP() << "PostgreSQL is not available (HILO_TEST_PG_URL unset)";
  const int known = latestVersion(postgresMigrations());
  { PostgresStorage made(url, 1); }
  {
    PgConnection c(url);
    // The added row makes the highest recorded version one more than this build knows, without
    // changing any other table.
    c.query("INSERT INTO schema_migrations(version, name, applied) VALUES ($1::integer, 'x', 0)",
            {known + 1});
  }
  TempDir dir;
  const std::string log = dir.file("server.log");
  const std::string run = std::string(HILO_SERVER_BINARY) + " --listen 127.0.0.1:0 --db '" + url +
                          "' >'" + log + "' 2>&1";
  const int status = std::system(run.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  const std::string text = readFile(log);
  expectNamesBothVersions(text, known + 1, known);
  // Not taken for a database restarting: no retries.
  EXPECT_EQ(text.find("storage_open_retry"), std::string::npos) << text;
}

}  // namespace
}  // namespace hilo::server::test
