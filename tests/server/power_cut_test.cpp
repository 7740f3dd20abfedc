// Power cuts under load. The server runs over a disk that keeps only what was synced
// (power_cut/cut_shim.c); after each cut the database must open clean and hold every write
// the server answered. The controls, a server that never syncs and one that answers before
// its sync, must be caught losing answered writes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "server/storage/sqlite_connection.h"
#include "tests/server/support/http_client.h"
#include "tests/server/support/protocol_client.h"
#include "tests/server/support/server_process.h"
#include "tests/server/support/temp_dir.h"

namespace hilo::server::test {
namespace {

constexpr int kPlayers = 8;
// Syncs into each round at which the disk loses power; the first is past the start and the
// logins, the later ones land beside checkpoints of a grown log.
const std::vector<long> kCutAtSync = {60, 250, 700};
// A server that does not sync each commit is cut by the test once this many adds are answered.
constexpr std::int64_t kAnswersBeforeOuterCut = 400;

struct Mode {
  const char* sync;
  bool keepsAnswers;
  // False: syncs come from checkpoints at most, and the shim's cut could wait long for one.
  bool syncsEachCommit = true;
};

std::string modeName(const ::testing::TestParamInfo<Mode>& info) {
  return info.param.sync;
}

// What a round's clients heard: each player's last answered balance.
struct Told {
  std::vector<std::int64_t> balance = std::vector<std::int64_t>(kPlayers, -1);
  std::atomic<std::int64_t> answered = 0;
};

// What the database holds after a cut.
struct Found {
  std::string broken;  // why it does not open clean; empty when it does
  std::vector<std::int64_t> balance = std::vector<std::int64_t>(kPlayers, -1);
  std::int64_t adds = 0;  // add rows in the ledger
  int playersShort = 0;   // players holding less than they were told, or missing
};

class PowerCutTest : public ::testing::TestWithParam<Mode> {
 protected:
  std::string db() const { return dir_.file("cut.db"); }

  std::unique_ptr<ServerProcess> server(long cutAt) {
    auto s = std::make_unique<ServerProcess>(db(), config(), environment(cutAt));
    return s;
  }

  std::string config() const {
    return testConfig(
        std::string(R"("earning_rules": false, "test_mode": true, "sqlite_sync": ")") +
        GetParam().sync + "\"");
  }

  std::map<std::string, std::string> environment(long cutAt) const {
    return {{"LD_PRELOAD", HILO_CUT_SHIM},
            {"HILO_CUT_PATH", db()},
            {"HILO_CUT_AT_SYNC", std::to_string(cutAt)},
            {"HILO_CUT_MARK", mark()},
            // The shim comes before the sanitizer's runtime; leaks of a killed process are moot.
            {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"}};
  }

  std::string mark() const { return dir_.file("cut-mark"); }

  // Adds a coin a call for every player until the server goes; the test cuts the power
  // itself when the shim has not by `outerCutAfter` answers.
  void load(ServerProcess& s, Told& told, std::int64_t outerCutAfter) {
    std::atomic<int> running = kPlayers;
    std::atomic<bool> stop = false;
    std::vector<std::thread> clients;
    for (int i = 0; i < kPlayers; ++i)
      clients.emplace_back([&, i] {
        HttpClient client(s.port(), false);
        while (!stop) {
          auto r =
              client.post("/v1/currency/add", {{"code", "CO"}, {"amount", 1}}, players_[i].token);
          if (r.status != 200) break;
          told.balance[i] = r.json["balance"].get<std::int64_t>();
          ++told.answered;
        }
        --running;
      });
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while (running > 0 && told.answered < outerCutAfter && std::chrono::steady_clock::now() < bound)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    s.kill();  // the cut, when the shim has not made it already
    stop = true;
    for (auto& c : clients) c.join();
  }

  // The disk as the cut left it: what was synced, and no shared-memory index.
  void powerBackOn() {
    for (const char* suffix : {"", "-wal", "-journal"}) {
      const std::string file = db() + suffix;
      if (std::filesystem::exists(file + ".durable"))
        std::filesystem::rename(file + ".durable", file);
    }
    std::filesystem::remove(db() + "-shm");
    std::filesystem::remove(mark());
  }

  Found inspect(const Told& told) {
    Found f;
    try {
      SqliteConnection c(db(), SqliteSync::Normal);
      auto check = c.prepare("PRAGMA integrity_check");
      if (!check.step() || check.text(0) != "ok") f.broken = "integrity_check: " + check.text(0);
      for (int i = 0; i < kPlayers; ++i) {
        auto b = c.prepare("SELECT balance FROM balances WHERE player_id = ?1 AND code = 'CO'");
        b.bind(1, players_[i].id);
        if (b.step()) f.balance[i] = b.integer(0);
        auto sum = c.prepare(
            "SELECT count(*), ifnull(sum(delta), 0) FROM ledger WHERE player_id = ?1 AND "
            "code = 'CO' AND reason = 'add'");
        sum.bind(1, players_[i].id);
        sum.step();
        f.adds += sum.integer(0);
        if (f.balance[i] < 0 || f.balance[i] < told.balance[i]) ++f.playersShort;
      }
    } catch (const std::exception& e) {
      f.broken = e.what();
    }
    return f;
  }

  TempDir dir_;
  std::vector<Player> players_;
};

TEST_P(PowerCutTest, EveryAnsweredWriteSurvivesEachCut) {
  const Mode mode = GetParam();
  bool lost = false;
  for (std::size_t round = 0; round < kCutAtSync.size() && !lost; ++round) {
    const long cutAt = mode.syncsEachCommit ? kCutAtSync[round] : 0;
    auto s = server(cutAt);
    if (players_.empty()) {
      HttpClient setup(s->port(), false);
      for (int i = 0; i < kPlayers; ++i)
        players_.push_back(loginDevice(setup, "cut-" + std::to_string(i)));
    }
    Told told;
    load(*s, told, cutAt == 0 ? kAnswersBeforeOuterCut : std::numeric_limits<std::int64_t>::max());
    std::string cutBy = "the test";
    if (std::ifstream in(mark()); in) {
      long at = 0;
      in >> at;
      cutBy = "sync " + std::to_string(at);
    }
    s.reset();
    powerBackOn();
    const Found found = inspect(told);
    std::int64_t toldSum = 0;
    for (auto b : told.balance) toldSum += std::max<std::int64_t>(b, 0);
    std::printf(
        "power cut, sqlite_sync=%s, round %zu: cut at %s; %lld adds answered (balances told sum "
        "to %lld), %lld add rows found; %d of %d players short%s%s\n",
        mode.sync, round + 1, cutBy.c_str(), static_cast<long long>(told.answered.load()),
        static_cast<long long>(toldSum), static_cast<long long>(found.adds), found.playersShort,
        kPlayers, found.broken.empty() ? "" : "; does not open clean: ", found.broken.c_str());
    lost = !found.broken.empty() || found.playersShort > 0;
    if (mode.keepsAnswers) {
      EXPECT_EQ(found.broken, "") << "round " << round + 1;
      EXPECT_EQ(found.playersShort, 0) << "round " << round + 1;
      EXPECT_GT(told.answered.load(), 0) << "round " << round + 1 << " answered nothing";
    }
  }
  if (!mode.keepsAnswers) {
    EXPECT_TRUE(lost) << "a control lost no answered write";
  }
}

INSTANTIATE_TEST_SUITE_P(Sync, PowerCutTest,
                         ::testing::Values(Mode{"full", true}, Mode{"overlapped", true},
                                           Mode{"off", false, false}, Mode{"normal", false, false},
                                           Mode{"answer_first", false}),
                         modeName);

}  // namespace
}  // namespace hilo::server::test
