// The bonus page and a clicky game in the real window against a real hilo-server, played with
// mouse clicks and the space bar through SDL's event queue. The bonus page's buttons open and
// close what they should and grant nothing; its grant needs 75 s in the partner's window and one
// new app, measured on the stepped device clock; the server's ledger holds exactly a clicky game's
// price (one clicky point) and its pay (one coin a tap).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "Pictures.h"
#include "Window.h"
#include "app/Png.h"
#include "services/SqliteStore.h"
#include "shared/StoreKeys.h"

namespace fs = std::filesystem;

using hilo::test::colours;
using hilo::test::stepFile;

namespace {

// The bonus page opens on the first won bet (the settings of these tests).
constexpr const char* kBonusAtEveryWin =
    R"({"BonusPageScript.Show_RVA_Bonus_Page": 1,
        "BonusPageScript.Show_RVA_Bonus_Page_When_User_Have_More_Than_That_Coins": 0)";

std::string player(const fs::path& dir) {
  hilo::services::SqliteStore store((dir / "store.sqlite").string());
  return store.getText(hilo::keys::kPlayerId, "");
}

int credits(const nlohmann::json& ledger, const std::string& code, int delta) {
  int n = 0;
  for (const auto& row : ledger)
    if (row.at("code") == code && row.at("delta") == delta) ++n;
  return n;
}

class BonusPage : public hilo::test::WindowTest {};
class Clicky : public hilo::test::WindowTest {};

}  // namespace

TEST_F(BonusPage, ItsButtonsThroughTheWindowOpenAndCloseWhatTheyShouldAndGrantNothing) {
  hilo::test::Launch launch;
  launch.settings = std::string(kBonusAtEveryWin) + "}";
  const auto run = play("bonus",
                        stepFile("to-the-game.txt") + stepFile("to-the-bonus-page.txt") +
                            stepFile("bonus-buttons.txt", {{"DIR", dir().string()}}),
                        launch);
  ASSERT_EQ(run.status, 0) << run.output;
  hilo::app::RgbImage open, shut;
  ASSERT_TRUE(hilo::app::readPng((dir() / "page.png").string(), open)) << run.output;
  ASSERT_TRUE(hilo::app::readPng((dir() / "closed.png").string(), shut)) << run.output;
  EXPECT_GT(colours(open), 200u);
  // The dimmed game behind the page and the game itself differ across most of the canvas.
  EXPECT_GT(hilo::test::differingPixels(open, shut), 100000u);

  hilo::services::SqliteStore store((dir() / "store.sqlite").string());
  EXPECT_EQ(store.getInt("BonusPageCountKey", -1), 0) << "Yes empties the bar";
  const auto ledger = nlohmann::json::parse(server().admin("ledger " + player(dir())));
  EXPECT_EQ(credits(ledger, "CO", 100), 0) << ledger.dump(1);
}

TEST_F(Clicky, AGameOfFiveTapsCostsOneClickyPointAndPaysFiveCoinsOnTheServer) {
  // A first run makes the device's account; the operator then grants it one clicky point.
  auto run = play("first", stepFile("account-made.txt"));
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string id = player(dir());
  ASSERT_EQ(id.size(), 16u) << run.output;
  server().admin("set-balance " + id + " CP 1");

  run = play("second", stepFile("clicky-game.txt", {{"DIR", dir().string()}}));
  ASSERT_EQ(run.status, 0) << run.output;
  for (const char* shot : {"in-play.png", "won.png"}) {
    hilo::app::RgbImage image;
    ASSERT_TRUE(hilo::app::readPng((dir() / shot).string(), image)) << shot << "\n" << run.output;
    EXPECT_GT(colours(image), 200u) << shot;
  }

  const auto ledger = nlohmann::json::parse(server().admin("ledger " + id));
  int cpDebits = 0, cpDebited = 0, coCredits = 0, coCredited = 0;
  for (const auto& row : ledger) {
    // The account's opening rows change nothing; the operator's grant is the only credit of CP.
    const int delta = row.at("delta");
    if (delta == 0) continue;
    if (row.at("code") == "CP" && row.at("reason") != "admin_grant") ++cpDebits, cpDebited += delta;
    if (row.at("code") == "CO") ++coCredits, coCredited += delta;
  }
  EXPECT_EQ(cpDebits, 1) << ledger.dump(1);
  EXPECT_EQ(cpDebited, -1) << ledger.dump(1);
  EXPECT_EQ(coCredits, 1) << ledger.dump(1);
  EXPECT_EQ(coCredited, 5) << ledger.dump(1);
  const auto balances = nlohmann::json::parse(server().admin("balances " + id));
  EXPECT_NE(balances.dump().find("\"CP\":0"), std::string::npos) << balances.dump();
}

namespace {

class BonusGrant : public hilo::test::WindowTest {
 protected:
  bool needsAnotherWindow() const override { return true; }
  // Watch, tap, `away` seconds in the partner's window with one new app installed meanwhile: the
  // hundred-coin credits the server's ledger holds afterwards.
  int hundredsAfter(const std::string& away) {
    fs::copy_file(fs::path(HILO_E2E_STEPS) / "browser-in-another-window.sh", dir() / "browser");
    std::ofstream(dir() / "installed.json")
        << kBonusAtEveryWin << R"(, "installed": ["com.partner.game"]})";
    hilo::test::Launch launch;
    launch.settings = std::string(kBonusAtEveryWin) + "}";
    launch.steppedClock = true;
    launch.anotherWindow = true;
    launch.opener = (dir() / "browser").string();
    launch.environment = "HILO_OPENED=" + (dir() / "opened").string() +
                         " HILO_OUT=" + (dir() / "bonus.out").string() +
                         " HILO_INSTALL=" + (dir() / "installed.json").string() +
                         " HILO_SETTINGS=" + (dir() / "settings.json").string();
    const auto run =
        play("bonus",
             stepFile("to-the-game.txt") + stepFile("to-the-bonus-page.txt") +
                 stepFile("bonus-grant.txt", {{"DIR", dir().string()}, {"AWAY", away}}),
             launch);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(hilo::test::readAll(dir() / "opened").empty())
        << "the ad's tap opens the partner's page\n"
        << run.output;
    const auto ledger = nlohmann::json::parse(server().admin("ledger " + player(dir())));
    const int hundreds = credits(ledger, "CO", 100);
    if (HasFailure()) ADD_FAILURE() << away << " s away\n" << ledger.dump(1) << run.output;
    return hundreds;
  }
};

}  // namespace

// 75 s away earn the hundred coins, once. 73.6 s do not: the check's 1.3 s wait after the return
// counts toward the 75 s, and 73.6 + 1.3 is still short of them.
TEST_F(BonusGrant, SeventyFiveSecondsAwayPayOneHundredCoins) {
  EXPECT_EQ(hundredsAfter("75"), 1);
  // The grant empties the bar.
  hilo::services::SqliteStore store((dir() / "store.sqlite").string());
  EXPECT_EQ(store.getInt("BonusPageCountKey", -1), 0);
}

TEST_F(BonusGrant, SeventyThreePointSixSecondsAwayPayNothing) {
  EXPECT_EQ(hundredsAfter("73.6"), 0);
}
