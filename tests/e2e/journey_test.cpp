// A player's first journey in the desktop client against a real hilo-server: the start scene
// logs the new device in, the home scene opens, Play leads to the game, Hi is pressed through
// the window's input path and the round is judged. Every step's screenshot must show a drawn
// scene, and the server's ledger must hold the round.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "Pictures.h"
#include "app/Png.h"
#include "services/SqliteStore.h"
#include "shared/StoreKeys.h"
#include "support/ServerProcess.h"

namespace fs = std::filesystem;

using hilo::test::colours;

TEST(Journey, StartHomeGameAndARoundTheServerLedgers) {
  const char* xvfb = std::getenv("XVFB_RUN");
  if (!xvfb || !*xvfb) GTEST_SKIP() << "xvfb-run not found";
  if (hilo::test::ServerProcess::binary().empty()) GTEST_SKIP() << "hilo-server is not built";
  hilo::test::ServerProcess server;
  ASSERT_FALSE(server.baseUrl().empty());

  std::string dirTemplate = (fs::temp_directory_path() / "hilo-journey-XXXXXX").string();
  ASSERT_NE(mkdtemp(dirTemplate.data()), nullptr);
  const fs::path dir = dirTemplate;
  const std::string shots[] = {(dir / "1-home.png").string(), (dir / "2-game.png").string(),
                               (dir / "3-judged.png").string()};
  {
    std::ofstream script(dir / "steps.txt");
    // A new install asks for consent on the home scene first.
    script << "waitfor Privacy_Policy_Page_Accept 40\n"
           << "wait 1\n"
           << "click Privacy_Policy_Page_Accept\n"
           << "waitfor Play_Button 10\n"
           << "wait 0.5\n"
           << "screenshot " << shots[0] << "\n"
           << "click Play_Button\n"
           << "waitfor Play_Button_Hi 20\n"
           << "wait 0.3\n"
           << "screenshot " << shots[1] << "\n"
           << "click Play_Button_Hi\n"
           << "wait 4.5\n"  // judged 2.7 s after the press
           << "screenshot " << shots[2] << "\n"
           << "settle\n"  // the round's call has its answer before the ledger is read
           << "quit\n";
  }
  const std::string command =
      std::string("SDL_AUDIODRIVER=dummy ") + xvfb + " -a -s '-screen 0 1024x1024x24' " +
      HILO_BIN " --opener true" + " --scene StartScene --server " + server.baseUrl() +
      " --seed 3 --width 540 --height 960 --data-dir " + dir.string() + " --script " +
      (dir / "steps.txt").string() + " > " + (dir / "out.txt").string() + " 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream out(dir / "out.txt");
  const std::string output((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
  ASSERT_EQ(status, 0) << output;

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

  const auto ledger = nlohmann::json::parse(server.admin("ledger " + player));
  int coin = 0, stamina = 0;
  for (const auto& row : ledger) {
    if (row.at("code") == "CO" && row.at("delta") == 1) ++coin;
    if (row.at("code") == "ST" && row.at("delta") == -1) ++stamina;
  }
  EXPECT_EQ(coin, won) << ledger.dump(1);
  EXPECT_EQ(stamina, lost) << ledger.dump(1);
  fs::remove_all(dir);
}
