// Time away on the desktop, through the real window under Xvfb against a real hilo-server: Rate
// opens the store page, and a stand-in for the browser (xdg-open on the PATH) moves the focus to
// another X window and back. On the stepped device clock the plain rating is judged a failure
// after 19.9 s and after 1 s away, and credited once after 20 s: the server's ledger holds one
// +100 "RP". No wall time is spent away.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "Window.h"
#include "services/SqliteStore.h"
#include "shared/StoreKeys.h"

namespace fs = std::filesystem;

using hilo::test::count;
using hilo::test::readAll;

namespace {

class FocusAway : public hilo::test::WindowTest {
 protected:
  bool needsAnotherWindow() const override { return true; }
};

}  // namespace

TEST_F(FocusAway, ARatingIsCreditedOnlyAfterTwentySecondsInAnotherWindow) {
  fs::create_directory(dir() / "bin");
  fs::copy_file(fs::path(HILO_E2E_STEPS) / "browser-in-another-window.sh",
                dir() / "bin" / "xdg-open");
  hilo::test::Launch launch;
  launch.seed = 3;
  launch.fixedStep = false;
  launch.steppedClock = true;
  launch.opener = "xdg-open";
  launch.anotherWindow = true;
  launch.environment = "HILO_OPENED=" + (dir() / "opened").string() +
                       " HILO_OUT=" + (dir() / "rate.out").string() +
                       " PATH=" + (dir() / "bin").string() + ":$PATH";
  const auto run = play("rate", hilo::test::stepFile("rate-three-times.txt"), launch);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(count(readAll(dir() / "opened"), "https://store.hilo.game/app/"), 3) << run.output;
  EXPECT_EQ(count(run.output, "window in the background"), 3) << run.output;
  EXPECT_EQ(count(run.output, "window in front again"), 3) << run.output;

  hilo::services::SqliteStore store((dir() / "store.sqlite").string());
  const std::string player = store.getText(hilo::keys::kPlayerId, "");
  ASSERT_FALSE(player.empty()) << run.output;
  const auto ledger = nlohmann::json::parse(server().admin("ledger " + player));
  int visits = 0, ratings = 0, other = 0;
  for (const auto& row : ledger) {
    if (row.at("code") != "RP" || row.at("delta") == 0) continue;  // 0: the account's opening
    if (row.at("delta") == 1)
      ++visits;
    else if (row.at("delta") == 100)
      ++ratings;
    else
      ++other;
  }
  EXPECT_EQ(visits, 1) << ledger.dump(1);
  EXPECT_EQ(ratings, 1) << "only the 20 s away is credited\n" << ledger.dump(1) << run.output;
  EXPECT_EQ(other, 0) << ledger.dump(1);
}
