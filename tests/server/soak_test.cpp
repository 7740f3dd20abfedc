// Thirty seconds of mixed calls from many players while the server is SIGKILLed and SIGTERMed
// at random and restarted on its database: afterwards the ledger, replayed from zero, is every
// balance, and every call is in it as often as its answer allows.
#include <gtest/gtest.h>

#include <iostream>

#include "tests/server/support/shared_servers.h"
#include "tests/server/support/soak.h"

namespace hilo::server::test {
namespace {

// Fails the test for every fault; checks the run did what it is for: stops of both kinds, lost
// answers, every kind of call answered.
void expectSound(const soak::SoakReport& report) {
  std::cout << report.summary();
  EXPECT_TRUE(report.faults.empty())
      << report.faults.size() << " faults, the first: " << report.faults.front();
  EXPECT_GT(report.kills, 0);
  EXPECT_GT(report.restarts, 3);
  EXPECT_GT(report.lost, 0);
  EXPECT_GT(report.purchases, 0);
  EXPECT_GT(report.payouts, 0);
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

INSTANTIATE_TEST_SUITE_P(Storage, SoakTest, ::testing::ValuesIn(kServerKinds),
                         [](const ::testing::TestParamInfo<std::string>& kind) {
                           return kind.param;
                         });

}  // namespace
}  // namespace hilo::server::test
