// Thirty seconds of mixed calls from many players while the server is SIGKILLed and SIGTERMed
// at random and restarted on its database, with the earning rules on: afterwards the ledger,
// replayed from zero, is every balance, every call is in it as often as its answer allows, and
// no player's credits of a code exceed what its ceiling allowed.
#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <map>
#include <thread>

#include "server/storage/postgres_connection.h"
#include "tests/server/support/protocol_client.h"
#include "tests/server/support/shared_servers.h"
#include "tests/server/support/soak.h"

namespace hilo::server::test {
namespace {

// Fails the test for every fault; checks the run did what it is for: stops of both kinds, lost
// answers, every kind of call answered, credits both taken and refused past the ceiling.
void expectSound(const soak::SoakReport& report) {
  std::cout << report.summary();
  EXPECT_TRUE(report.faults.empty())
      << report.faults.size() << " faults, the first: " << report.faults.front();
  EXPECT_GT(report.kills, 0);
  EXPECT_GT(report.restarts, 3);
  EXPECT_GT(report.lost, 0);
  EXPECT_GT(report.purchases, 0);
  EXPECT_GT(report.payouts, 0);
  EXPECT_GT(report.credited, 0);
  EXPECT_GT(report.refused, 0);
  for (const char* kind : {"add", "subtract", "purchase", "payout", "inventory", "login"})
    EXPECT_GT(report.calls.count(kind), 0u) << kind;
}

class SoakTest : public ::testing::TestWithParam<std::string> {};

TEST_P(SoakTest, EveryAnsweredCallIsInTheLedgerOnceThroughKillsAndRestarts) {
  TempDir dir;
  soak::SoakOptions options;
  options.db = freshDatabase(GetParam(), dir);
  if (options.db.empty()) GTEST_SKIP() << "PostgreSQL is not available";
  options.config = sharedConfig();
  options.seconds = 30;
  expectSound(soak::runSoak(options));
}

// Two processes on one PostgreSQL, each killed and restarted on its own, the shared players
// called through both at once.
TEST(SoakTwoServers, EveryAnsweredCallIsInTheLedgerOnceWhileEitherServerIsKilled) {
  TempDir dir;
  soak::SoakOptions options;
  options.db = freshDatabase("postgres", dir);
  if (options.db.empty()) GTEST_SKIP() << "PostgreSQL is not available";
  options.config = sharedConfig();
  options.servers = 2;
  options.seconds = 30;
  options.seed = 2;
  expectSound(soak::runSoak(options));
}

// The soak's PostgreSQL finding in small: every connection of the server ended every few
// milliseconds while one client adds amounts of its own, half of them keyed. An add answered
// 200 is in the ledger once; one answered ServiceUnavailable is not there at all.
TEST(ConnectionsEnding, AnAnsweredAddIsStoredOnceAndARefusedOneNever) {
  TempDir dir;
  const std::string db = freshDatabase("postgres", dir);
  if (db.empty()) GTEST_SKIP() << "PostgreSQL is not available";
  ServerProcess server(db, sharedConfig());
  HttpClient client(server.port(), false);
  const Player p = loginDevice(client, "connections-ending");
  std::atomic<bool> done{false};
  std::thread ender([&] {
    PgConnection admin(db);
    while (!done) {
      admin.query(
          "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
          "WHERE datname = current_database() AND pid <> pg_backend_pid()",
          {});
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  });
  std::map<std::int64_t, std::string> answers;  // amount -> outcome
  for (std::int64_t amount = 1; amount <= 800; ++amount) {
    const std::string key = amount % 2 == 0 ? "ending-" + std::to_string(amount) : "";
    answers[amount] = outcome(
        client.post("/v1/currency/add", {{"code", "CO"}, {"amount", amount}}, p.token, key));
  }
  done = true;
  ender.join();
  ASSERT_EQ(server.stop(), 0);
  std::map<std::int64_t, int> rows;
  PgConnection reader(db);
  const PgResult r =
      reader.query("SELECT delta FROM ledger WHERE player_id = $1 AND reason = 'add'", {p.id});
  for (int i = 0; i < r.rows(); ++i) ++rows[r.integer(i, 0)];
  int refused = 0;
  for (const auto& [amount, answer] : answers) {
    ASSERT_TRUE(answer == "200" || answer == "503 ServiceUnavailable") << amount << ": " << answer;
    refused += answer != "200";
    EXPECT_EQ(rows[amount], answer == "200" ? 1 : 0)
        << "add of " << amount << " answered " << answer;
  }
  EXPECT_GT(refused, 0);  // connections did end under calls
}

INSTANTIATE_TEST_SUITE_P(Storage, SoakTest, ::testing::ValuesIn(kServerKinds),
                         [](const ::testing::TestParamInfo<std::string>& kind) {
                           return kind.param;
                         });

}  // namespace
}  // namespace hilo::server::test
