// Thirty seconds of mixed calls from many players while the server is SIGKILLed and SIGTERMed
// at random and restarted on its database: afterwards the ledger, replayed from zero, is every
// balance, and every call is in it as often as its answer allows.
#include <gtest/gtest.h>

#include <iostream>

#include "tests/server/support/shared_servers.h"
#include "tests/server/support/soak.h"

namespace hilo::server::test {
namespace {

class SoakTest : public ::testing::TestWithParam<std::string> {};

TEST_P(SoakTest, EveryAnsweredCallIsInTheLedgerOnceThroughKillsAndRestarts) {
  TempDir dir;
  soak::SoakOptions options;
  options.db = freshDatabase(GetParam(), dir);
  if (options.db.empty()) GTEST_SKIP() << "PostgreSQL is not available";
  options.config = sharedConfig();
  options.seconds = 30;
  const soak::SoakReport report = soak::runSoak(options);
  std::cout << report.summary();
  EXPECT_TRUE(report.faults.empty())
      << report.faults.size() << " faults, the first: " << report.faults.front();
  // The run did what it is for: stops of both kinds, lost answers, every kind of call answered.
  EXPECT_GT(report.kills, 0);
  EXPECT_GT(report.restarts, 3);
  EXPECT_GT(report.lost, 0);
  EXPECT_GT(report.purchases, 0);
  EXPECT_GT(report.payouts, 0);
  for (const char* kind : {"add", "subtract", "purchase", "payout", "inventory", "login"})
    EXPECT_GT(report.calls.count(kind), 0u) << kind;
}

INSTANTIATE_TEST_SUITE_P(Storage, SoakTest, ::testing::ValuesIn(kServerKinds),
                         [](const ::testing::TestParamInfo<std::string>& kind) {
                           return kind.param;
                         });

}  // namespace
}  // namespace hilo::server::test
