// A player's first journey in the desktop client against a real hilo-server: the start scene
// logs the new device in, the home scene opens, Play leads to the game, Hi is pressed through
// the window's input path and the round is judged. Every step's screenshot must show a drawn
// scene, and the server's ledger must hold the round.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "Pictures.h"
#include "Window.h"
#include "app/Png.h"
#include "services/SqliteStore.h"
#include "shared/StoreKeys.h"

namespace fs = std::filesystem;

using hilo::test::colours;

namespace {

class Journey : public hilo::test::WindowTest {};

}  // namespace

TEST_F(Journey, StartHomeGameAndARoundTheServerLedgers) {
  hilo::test::Launch launch;
  launch.seed = 3;
  launch.fixedStep = false;
  const auto [status, output] =
      play("journey", hilo::test::stepFile("journey.txt", {{"DIR", dir().string()}}), launch);
  ASSERT_EQ(status, 0) << output;
  const fs::path dir = this->dir();
  const std::string shots[] = {(dir / "1-home.png").string(), (dir / "2-game.png").string(),
                               (dir / "3-judged.png").string()};
  for (const auto& shot : shots) {
    hilo::app::RgbImage image;
    ASSERT_TRUE(hilo::app::readPng(shot, image)) << shot << "\n" << output;
    EXPECT_GT(colours(image), 200u) << shot;
  }

  hilo::services::SqliteStore store((dir / "store.sqlite").string());
  const std::string player = store.getText(hilo::keys::kPlayerId, "");
  ASSERT_EQ(player.size(), 16u) << "the device login stores the player id\n" << output;
  const int won = store.getInt(hilo::keys::kTotalWinCount, 0);
  const int lost = store.getInt(hilo::keys::kTotalLoseCount, 0);
  ASSERT_EQ(won + lost, 1) << output;

  const auto ledger = nlohmann::json::parse(server().admin("ledger " + player));
  int coin = 0, stamina = 0;
  for (const auto& row : ledger) {
    if (row.at("code") == "CO" && row.at("delta") == 1) ++coin;
    if (row.at("code") == "ST" && row.at("delta") == -1) ++stamina;
  }
  EXPECT_EQ(coin, won) << ledger.dump(1);
  EXPECT_EQ(stamina, lost) << ledger.dump(1);
}
