// A coin won while the server is down, through the real window: the player presses Hi, the
// server stops before the round is judged, the window shows "You won a coin!" all the same, and
// the server comes back on the same port and database. The kept credit goes at the connection
// watch's next passing probe; the ledger holds it once, and a second copy of the same change
// (same key) changes nothing. Changes kept till the next start reach the home scene's figures.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <tuple>

#include "Pictures.h"
#include "Window.h"
#include "app/Png.h"
#include "services/SqliteStore.h"
#include "services/StoreOutbox.h"
#include "shared/StoreKeys.h"

namespace fs = std::filesystem;

namespace {

// Waits until the script's screenshot is written (the step before it has run).
bool appeared(const fs::path& file, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!fs::exists(file)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // written in full
  return true;
}

int coinCredits(const hilo::test::ServerProcess& server, const std::string& player) {
  int n = 0;
  for (const auto& row : nlohmann::json::parse(server.admin("ledger " + player)))
    n += row.at("code") == "CO" && row.at("delta") == 1;
  return n;
}

class Outage : public hilo::test::WindowTest {
 protected:
  // --fixed-step and the seed make the throws the same on every run: this seed's first Hi wins.
  hilo::test::Played runHilo(const std::string& steps) {
    hilo::test::Launch launch;
    launch.seed = 5;
    // The test stops the server between the bets' picture and the round's judgement, on the wall
    // clock: game time keeps the wall clock's pace.
    launch.unpaced = false;
    return play("run" + std::to_string(++runs_), steps, launch);
  }

 private:
  int runs_ = 0;
};

}  // namespace

TEST_F(Outage, ACoinWonWhileTheServerIsDownArrivesOnce) {
  const fs::path dir = this->dir();
  auto& server = this->server();

  // A first start makes the account and accepts the policy.
  auto made = runHilo(hilo::test::stepFile("account-made.txt"));
  ASSERT_EQ(made.status, 0) << made.output;
  const std::string player = hilo::services::SqliteStore((dir / "store.sqlite").string())
                                 .getText(hilo::keys::kPlayerId, "");
  ASSERT_EQ(player.size(), 16u) << made.output;

  const fs::path ready = dir / "1-bets.png", won = dir / "2-won.png", later = dir / "3-later.png";
  const std::string steps = hilo::test::stepFile("outage-round.txt", {{"DIR", dir.string()}});
  hilo::test::Played round{};
  std::thread game([&] { round = runHilo(steps); });
  const bool betsShown = appeared(ready, 120);
  if (betsShown) server.stop();  // before the round is judged (1 s + 2.7 s after the bets)
  // The script counts its time in frames; under ASan on a busy machine a game second can take
  // ten, so these wall-clock bounds only catch a run that has stopped.
  const bool wonShown = betsShown && appeared(won, 120);
  std::string kept;
  if (wonShown) {
    // The failed call keeps the credit once its answer (a refused connection) is handled: the
    // server stays away until then, however late a loaded machine gets there.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (kept.find("balance") == std::string::npos && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      kept = hilo::services::SqliteStore((dir / "store.sqlite").string())
                 .getText(hilo::services::StoreOutbox::kStoreKey, "");
    }
    EXPECT_TRUE(server.restart());
  }
  game.join();
  ASSERT_TRUE(betsShown) << round.output;
  ASSERT_TRUE(wonShown) << "no win shown\n" << round.output;
  ASSERT_EQ(round.status, 0) << round.output;
  EXPECT_NE(kept.find("balance"), std::string::npos) << "the credit was not kept: " << kept;
  for (const auto& shot : {ready, won, later}) {
    hilo::app::RgbImage image;
    ASSERT_TRUE(hilo::app::readPng(shot.string(), image)) << shot;
    EXPECT_GT(hilo::test::colours(image), 200u) << shot;
  }
  hilo::services::SqliteStore store((dir / "store.sqlite").string());
  EXPECT_EQ(store.getInt(hilo::keys::kTotalWinCount, 0), 1);
  EXPECT_EQ(coinCredits(server, player), 1) << round.output;
  EXPECT_FALSE(store.has(hilo::services::StoreOutbox::kStoreKey)) << round.output;

  // The same change again, as after an answer that was lost, and a coin and a heart kept by an
  // earlier run: the next start's home scene sends them after it has read the balances, and the
  // server answers the first with its first answer. The home scene then shows what the server
  // holds, not what it read before the kept changes arrived.
  auto changes = nlohmann::json::parse(kept);
  for (const auto& [key, code, amount] :
       {std::tuple{"e2e-outage-coin", "CO", "1"}, std::tuple{"e2e-outage-heart", "ST", "-1"}})
    changes.push_back(
        {{"key", key},
         {"kind", "balance"},
         {"target", "currency"},
         {"fields", nlohmann::json::array({nlohmann::json::array({"code", code}),
                                           nlohmann::json::array({"amount", amount})})}});
  store.setText(hilo::services::StoreOutbox::kStoreKey, changes.dump());
  const auto held = nlohmann::json::parse(server.admin("balances " + player));
  const int coins = held.at("CO").get<int>() + 1, hearts = held.at("ST").get<int>() - 1;
  const fs::path home = dir / "4-home.png";
  auto again =
      runHilo(hilo::test::stepFile("home-shows-kept.txt", {{"COINS", std::to_string(coins)},
                                                           {"HEARTS", std::to_string(hearts)},
                                                           {"DIR", dir.string()}}));
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(coinCredits(server, player), 2);
  const auto after = nlohmann::json::parse(server.admin("balances " + player));
  EXPECT_EQ(after.at("CO").get<int>(), coins) << after.dump();
  EXPECT_EQ(after.at("ST").get<int>(), hearts) << after.dump();
  EXPECT_FALSE(hilo::services::SqliteStore((dir / "store.sqlite").string())
                   .has(hilo::services::StoreOutbox::kStoreKey));
  if (const char* keep = std::getenv("HILO_DRAWN_DIR"); keep && *keep)
    fs::copy_file(home, fs::path(keep) / "outage-home.png", fs::copy_options::overwrite_existing);
}
