// Real rounds against a real hilo-server: after the rounds the server's balances and ledger agree
// with the wins and losses the game judged.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <cstdio>
#include <thread>

#include "engine/Engine.h"
#include "game/DiceController.h"
#include "platform/Services.h"
#include "scenes/Scenes.h"
#include "services/HttpBackend.h"
#include "sim/MemoryStore.h"
#include "sim/SimServices.h"
#include "support/ServerProcess.h"

namespace hilo {
namespace {

// Plays eight rounds in the simulated game scene and compares what the game counted with what a
// real server process stored. Game joins simulated platform services to an HttpBackend whose
// answers are posted to the engine, so the frames must keep running while the test waits. The test
// logs in before it loads the scene, presses the button once per round, then polls the balances
// and reads the ledger.
struct Game {
  sim::EventLog events;
  sim::MemoryStore store;
  sim::SimLog log{events};
  sim::SimClock clock;
  sim::SimDevice device{events};
  sim::SimOutput output{events};
  platform::Services services;
  engine::Engine engine{services, output};
  services::HttpBackend backend;
  platform::Lifetime lifetime;

  // The poster captures this, so a Game must stay where it was built. Members are destroyed in
  // reverse order: the lifetime and the backend go while the engine they post to still exists.
  explicit Game(const std::string& url)
      : backend([this](std::function<void()> f) { engine.post(std::move(f)); },
                services::HttpBackendSettings{url, "HILO"}) {
    services.store = &store;
    services.log = &log;
    services.clock = &clock;
    services.device = &device;
    services.backend = &backend;
    engine.random().seed(7);
    scenes::registerScenes(engine);
  }
  // Frames at a pace that lets the real server answer in between.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      engine.frame(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  }
  template <class Pred>
  bool pumpUntil(Pred done) {
    // Bounded in real time: a loaded machine's server answers in seconds, not frames.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < until) frames(1);
    // Asked once more after the loop, so a condition met by the last frame counts even when the
    // time has just run out.
    return done();
  }
};

TEST(RoundsAgainstServer, BalancesAndLedgerAgreeWithTheJudgedRounds) {
  if (test::ServerProcess::binary().empty()) GTEST_SKIP() << "hilo-server is not built";
  test::ServerProcess server;
  ASSERT_FALSE(server.baseUrl().empty());
  Game g(server.baseUrl());

  std::string player;
  g.backend.loginWithDeviceId(
      g.lifetime.token(), "rounds-device", true,
      [&](const platform::LoginResult& r) { player = r.playerId; },
      [](const platform::BackendError& e) { ADD_FAILURE() << e.code; });
  ASSERT_TRUE(g.pumpUntil([&] { return !player.empty(); }));

  g.engine.loadSceneNow("GameScene");
  g.engine.runStarts();
  // 170 frames are about 2.8 seconds of game time and at least 51 ms of real time, since each
  // frame sleeps 300 microseconds.
  g.frames(170);
  auto* dc = g.engine.scene()->findObjectOfType<game::DiceController>();
  ASSERT_NE(dc, nullptr);
  constexpr int kRounds = 8;
  for (int i = 0; i < kRounds; ++i) {
    dc->HiButton();
    g.frames(170);
  }
  // Fails when a press did not lead to a finished round, for example because 170 frames were too
  // few.
  ASSERT_EQ(dc->totalPlayedCount, kRounds);
  const int wins = dc->totalWinCount;
  const int losses = dc->totalLoseCount;
  int clicky = 0;
  // The celebration sounds heard are the expected number of CP credits.
  for (const auto& e : g.events.events())
    if (e.kind == "sound" && e.text == "Celebration_Sound") ++clicky;

  platform::Balances balances;
  bool read = false;
  // The last round's answers may still be on their way: read until they are in.
  ASSERT_TRUE(g.pumpUntil([&] {
    // After 5 wins and 3 losses this waits for CO 5 and ST 7. An answer slower than the 20 frames
    // below is picked up here on the next pass.
    if (read && balances["CO"] == wins && balances["ST"] == 10 - losses) return true;
    // Cleared before asking again, so that an old answer is not taken for the new one.
    read = false;
    g.backend.getInventory(
        g.lifetime.token(),
        [&](const platform::Balances& b) {
          balances = b;
          read = true;
        },
        [](const platform::BackendError&) {});
    g.frames(20);
    return read && balances["CO"] == wins && balances["ST"] == 10 - losses;
  }));
  EXPECT_EQ(balances["CP"], clicky);
  EXPECT_EQ(dc->coinCountText->text, std::to_string(wins));

  const auto ledger = nlohmann::json::parse(server.admin("ledger " + player));
  ASSERT_TRUE(ledger.is_array());
  int coinRows = 0, staminaRows = 0, clickyRows = 0, others = 0;
  for (const auto& row : ledger) {
    const std::string code = row.at("code");
    const long long delta = row.at("delta");
    // Only single-unit changes are counted by currency: a row with CO 2 would land in others and
    // fail the test.
    if (code == "CO" && delta == 1)
      ++coinRows;
    else if (code == "ST" && delta == -1)
      ++staminaRows;
    else if (code == "CP" && delta == 1)
      ++clickyRows;
    else if (row.at("reason") != "opening")
      ++others;
  }
  EXPECT_EQ(coinRows, wins);
  EXPECT_EQ(staminaRows, losses);
  EXPECT_EQ(clickyRows, clicky);
  EXPECT_EQ(others, 0) << ledger.dump(1);
}

}  // namespace
}  // namespace hilo
