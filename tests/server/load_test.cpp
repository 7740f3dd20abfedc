// Money under load and faults, against real hilo-server processes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <barrier>
#include <thread>

#include "server/storage/open_storage.h"
#include "tests/server/support/protocol_client.h"
#include "tests/server/support/shared_servers.h"

namespace hilo::server::test {
namespace {

using nlohmann::json;

// Drives wallet changes from many client threads at a real server process, once per storage kind,
// and checks the resulting money two ways. Clients tally what the server acknowledged, the balance
// is then read over HTTP, and the ledger is read straight from the store. The server is stopped
// before the ledger is opened, so each test ends in that order. The fault tests kill or stop the
// server under load, start it again and compare what survived with the tally.
class LoadTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    db_ = freshDatabase(GetParam(), dir_);
    // An empty name means there is no database to test on. The skip returns from here, so server_
    // stays null and the test body is not run.
    if (db_.empty()) GTEST_SKIP() << "PostgreSQL is not available";
    server_ = std::make_unique<ServerProcess>(db_, sharedConfig());
  }
  // The ledger as the store holds it; read after the server has stopped.
  std::vector<LedgerEntry> ledgerOf(const std::string& playerId) {
    auto storage = openStorage(db_, StorageOptions{});
    return storage->ledger(playerId).value();
  }
  static std::int64_t count(const std::vector<LedgerEntry>& rows, const std::string& why) {
    std::int64_t n = 0;
    for (const auto& e : rows) n += e.reason == why;
    return n;
  }
  // Adds signed deltas whatever their currency, so a caller that wants one currency filters the
  // rows first.
  static std::int64_t sum(const std::vector<LedgerEntry>& rows) {
    std::int64_t total = 0;
    for (const auto& e : rows) total += e.delta;
    return total;
  }
  // Asks for the port on each call, so it also works after a restart. A reply without the currency
  // makes get throw, which fails the test instead of reading as 0.
  std::int32_t balance(const Player& p, const char* code) {
    HttpClient client(server_->port());
    return client.post("/v1/inventory", json::object(), p.token)
        .json["currencies"][code]
        .get<std::int32_t>();
  }

  // Members are destroyed in reverse order, so the server object goes before the directory.
  TempDir dir_;
  std::string db_;
  std::unique_ptr<ServerProcess> server_;
};

TEST_P(LoadTest, ConcurrentAddsAndSubtractsEndOnTheExactSum) {
  constexpr int kClients = 64;
  constexpr int kCalls = 500;
  std::vector<Player> sessions;
  {
    HttpClient setup(server_->port());
    // 64 sessions of one account: every client works on the same wallet.
    for (int i = 0; i < kClients; ++i) sessions.push_back(loginDevice(setup, "one-wallet"));
  }
  std::atomic<std::int64_t> expected{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c)
    clients.emplace_back([&, c] {
      HttpClient client(server_->port(), false);
      std::int64_t mine = 0;
      for (int i = 0; i < kCalls; ++i) {
        // Odd and even clients are out of step, so at the same i half of them add while the other
        // half subtract.
        const bool add = (i + c) % 2 == 0;
        // Client 0 adds 1, subtracts 2, adds 3, subtracts 4. Client 1 opens by subtracting 1 with
        // no add of its own before it, and any answer but 200 fails the test.
        const int amount = add ? 1 + (i % 7) : 1 + (i % 5);
        auto r = client.post(add ? "/v1/currency/add" : "/v1/currency/subtract",
                             {{"code", "CO"}, {"amount", amount}},
                             sessions[static_cast<std::size_t>(c)].token);
        if (r.status != 200) {
          ++failures;
          continue;
        }
        // Reached only after a 200, so the tally holds acknowledged changes alone.
        mine += add ? amount : -amount;
      }
      expected += mine;
    });
  for (auto& t : clients) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(balance(sessions[0], "CO"), expected.load());
  ASSERT_EQ(server_->stop(), 0);
  const auto rows = ledgerOf(sessions[0].id);
  // One row per call, 64 * 500 = 32000, so a lost or doubled change shows even if the amounts
  // happen to cancel out.
  EXPECT_EQ(count(rows, "add") + count(rows, "subtract"), kClients * kCalls);
  std::vector<LedgerEntry> co;
  for (const auto& e : rows)
    if (e.code == "CO") co.push_back(e);
  EXPECT_EQ(sum(co), expected.load());
}

TEST_P(LoadTest, OfThirtyTwoRacingPurchasesOnlyTheAffordableTenSucceed) {
  HttpClient setup(server_->port());
  const Player p = loginDevice(setup, "buyer");
  // 20000 coins pay for exactly ten purchases at 2000.
  ASSERT_EQ(outcome(HttpClient(server_->consolePort())
                        .post("/admin/v1/grant",
                              {{"player_id", p.id}, {"code", "CO"}, {"balance", 10 * 2000}},
                              kTestAdminToken)),
            "200");
  constexpr int kBuyers = 32;
  std::vector<std::unique_ptr<HttpClient>> clients;
  for (int i = 0; i < kBuyers; ++i)
    clients.push_back(std::make_unique<HttpClient>(server_->port(), false));
  // The count must equal the number of threads that arrive; with fewer arrivals the others would
  // wait forever.
  std::barrier start(kBuyers);
  std::atomic<int> bought{0};
  std::atomic<int> refused{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kBuyers; ++i)
    threads.emplace_back([&, i] {
      auto& client = *clients[static_cast<std::size_t>(i)];
      // Connect first, so the purchases themselves race.
      client.get("/healthz");
      start.arrive_and_wait();
      auto r = client.post(
          "/v1/purchase",
          {{"item_id", "1 USD For Tier 1 Countries"}, {"price", 2000}, {"currency", "CO"}},
          p.token);
      if (outcome(r) == "200") {
        ++bought;
        EXPECT_GE(r.json["balance"].get<int>(), 0);
      }
      // Any other outcome lands in neither counter, so the expected 10 and 22 no longer add up to
      // 32 and the test fails.
      if (outcome(r) == "409 InsufficientFunds") ++refused;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(bought.load(), 10);
  EXPECT_EQ(refused.load(), kBuyers - 10);
  EXPECT_EQ(balance(p, "CO"), 0);
  ASSERT_EQ(server_->stop(), 0);
  EXPECT_EQ(count(ledgerOf(p.id), "purchase"), 10);
}

// Clients add 1 coin per call until told to stop; each stops at its first failure,
// so at most one call per client is unanswered.
struct AddLoad {
  std::atomic<bool> stop{false};
  std::atomic<std::int64_t> acked{0};
  std::atomic<std::int64_t> unanswered{0};
  std::atomic<int> running{0};
  std::vector<std::thread> threads;

  AddLoad(unsigned short port, const std::vector<Player>& sessions) {
    // Set before the first thread starts, because a client that fails at once already decrements
    // it.
    running = static_cast<int>(sessions.size());
    for (const auto& s : sessions)
      threads.emplace_back([this, port, token = s.token] {
        HttpClient client(port, false);
        while (!stop) {
          auto r = client.post("/v1/currency/add", {{"code", "CO"}, {"amount", 1}}, token);
          if (r.status == 200) {
            ++acked;
            continue;
          }
          // Without a reply the client can't tell whether the coin was added, so the call is
          // counted apart. Any other status ends the client uncounted.
          if (r.status == 0) ++unanswered;
          break;
        }
        --running;
      });
  }
  // False when every client stopped at a failure first: the test fails rather than hangs.
  bool waitFor(std::int64_t calls) {
    while (acked < calls && running > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Looks at the tally again, since the last client may have quit just after the target was
    // reached.
    return acked >= calls;
  }
  void join() {
    for (auto& t : threads)
      if (t.joinable()) t.join();
  }
  // A failed ASSERT leaves the test while clients still run, and destroying a joinable std::thread
  // terminates the process. Setting stop first lets the loops end, so the join returns.
  ~AddLoad() {
    stop = true;
    join();
  }
};

// Every session logs in with the same device, so all share one account and sessions[0] can speak
// for its balance and ledger.
std::vector<Player> sessionsOf(unsigned short port, const std::string& device, int n) {
  HttpClient setup(port);
  std::vector<Player> out;
  for (int i = 0; i < n; ++i) out.push_back(loginDevice(setup, device));
  return out;
}

TEST_P(LoadTest, KilledMidLoadKeepsEveryAcknowledgedChangeAndNoneTwice) {
  const auto sessions = sessionsOf(server_->port(), "killed", 16);
  AddLoad load(server_->port(), sessions);
  ASSERT_TRUE(load.waitFor(1500)) << "every client met a failure first";
  // The kill comes before stop is set, so clients are still posting when the process dies.
  server_->kill();
  load.stop = true;
  load.join();
  server_->start();
  const std::int64_t committed = balance(sessions[0], "CO");
  EXPECT_GE(committed, load.acked.load());
  // With 1500 acknowledged and 16 unanswered, anything from 1500 to 1516 is right: less means a
  // lost change, more means one applied twice.
  EXPECT_LE(committed, load.acked.load() + load.unanswered.load());
  ASSERT_EQ(server_->stop(), 0);
  const auto rows = ledgerOf(sessions[0].id);
  EXPECT_EQ(count(rows, "add"), committed);
  // Rows with another reason are replaced by 1 and pass; an add row must carry exactly one coin.
  for (const auto& e : rows) EXPECT_EQ(e.reason == "add" ? e.delta : 1, 1);
}

// Many wallets at once, so the killed server held batches of several players' changes.
TEST_P(LoadTest, KilledMidBurstOfManyPlayersKeepsEachAcknowledgedChangeOnce) {
  constexpr std::size_t kPlayers = 32;
  std::vector<Player> players;
  {
    HttpClient setup(server_->port());
    for (std::size_t i = 0; i < kPlayers; ++i)
      players.push_back(loginDevice(setup, "burst-" + std::to_string(i)));
  }
  // Atomics can't be copied or moved, so the vectors get their full size here and never grow.
  std::vector<std::atomic<std::int64_t>> acked(kPlayers);
  std::vector<std::atomic<std::int64_t>> unanswered(kPlayers);
  std::atomic<std::int64_t> total{0};
  std::atomic<bool> stop{false};
  std::atomic<int> running{static_cast<int>(kPlayers)};
  std::vector<std::thread> clients;
  for (std::size_t i = 0; i < kPlayers; ++i)
    clients.emplace_back([&, i] {
      HttpClient client(server_->port(), false);
      while (!stop) {
        auto r = client.post("/v1/currency/add", {{"code", "CO"}, {"amount", 1}}, players[i].token);
        if (r.status != 200) {
          unanswered[i] += r.status == 0;
          break;
        }
        ++acked[i];
        ++total;
      }
      --running;
    });
  while (total < 2000 && running > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (total < 2000) {
    // The wait ended because running reached 0, so these joins return without stop being set. They
    // must precede FAIL, which leaves the function.
    for (auto& t : clients) t.join();
    FAIL() << "every client met a failure first";
  }
  server_->kill();
  stop = true;
  for (auto& t : clients) t.join();
  server_->start();
  std::vector<std::int32_t> balances;
  for (std::size_t i = 0; i < kPlayers; ++i) {
    balances.push_back(balance(players[i], "CO"));
    // Bounds are checked per player, so a coin credited to the wrong wallet shows even when the
    // total is right.
    EXPECT_GE(balances[i], acked[i].load()) << "player " << i;
    EXPECT_LE(balances[i], acked[i].load() + unanswered[i].load()) << "player " << i;
  }
  ASSERT_EQ(server_->stop(), 0);
  for (std::size_t i = 0; i < kPlayers; ++i)
    EXPECT_EQ(count(ledgerOf(players[i].id), "add"), balances[i]) << "player " << i;
}

TEST_P(LoadTest, TerminatedMidLoadFinishesInFlightRequests) {
  const auto sessions = sessionsOf(server_->port(), "terminated", 16);
  AddLoad load(server_->port(), sessions);
  ASSERT_TRUE(load.waitFor(1500)) << "every client met a failure first";
  const int status = server_->stop();
  load.stop = true;
  load.join();
  // Reads the raw wait status: the process must have exited by itself with code 0, not died from a
  // signal.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  server_->start();
  // A request is either answered or never started: nothing is left half-done.
  EXPECT_EQ(balance(sessions[0], "CO"), load.acked.load())
      << "unanswered " << load.unanswered.load();
  ASSERT_EQ(server_->stop(), 0);
  EXPECT_EQ(count(ledgerOf(sessions[0].id), "add"), load.acked.load());
}

INSTANTIATE_TEST_SUITE_P(Storage, LoadTest, ::testing::ValuesIn(kServerKinds),
                         [](const ::testing::TestParamInfo<std::string>& kind) {
                           // The storage kind becomes the test name's suffix, so it must be unique
                           // and use only letters, digits and underscores.
                           return kind.param;
                         });

}  // namespace
}  // namespace hilo::server::test
