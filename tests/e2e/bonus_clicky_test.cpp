// The bonus page and a clicky game in the real window against a real hilo-server, played with
// mouse clicks and the space bar through SDL's event queue. The bonus page's buttons open and
// close what they should and grant nothing; the server's ledger holds exactly a clicky game's
// price (one clicky point) and its pay (one coin a tap).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "Pictures.h"
#include "app/Png.h"
#include "services/SqliteStore.h"
#include "shared/StoreKeys.h"
#include "support/ServerProcess.h"

namespace fs = std::filesystem;

using hilo::test::colours;

namespace {

// Runs hilo on `dir` with these script steps (web, store and mail targets go to `opener`, which
// by default opens nothing); the exit status and what it printed.
std::pair<int, std::string> play(const hilo::test::ServerProcess& server, const fs::path& dir,
                                 const std::string& name, const std::string& steps,
                                 const std::string& settings = {},
                                 const std::string& environment = {},
                                 const std::string& wrapper = {},
                                 const std::string& opener = "true") {
  const fs::path script = dir / (name + ".txt"), out = dir / (name + ".out");
  std::ofstream(script) << steps;
  std::string settingsOption;
  if (!settings.empty()) {
    std::ofstream(dir / "settings.json") << settings;
    settingsOption = " --settings " + (dir / "settings.json").string();
  }
  const char* xvfb = std::getenv("XVFB_RUN");
  const std::string command =
      environment + " SDL_AUDIODRIVER=dummy " + xvfb + " -a -s '-screen 0 1024x1024x24' " +
      wrapper + " " + HILO_BIN + " --opener " + opener + " --scene StartScene --server " +
      server.baseUrl() + " --seed 11 --fixed-step --width 540 --height 960" + settingsOption +
      " --data-dir " + dir.string() + " --script " + script.string() + " > " + out.string() +
      " 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(out);
  return {status, std::string((std::istreambuf_iterator<char>(in)), {})};
}

bool onPath(const char* program) {
  return std::system((std::string("command -v ") + program + " > /dev/null 2>&1").c_str()) == 0;
}

// Why this machine cannot run a test of this file, or empty when it can.
std::string missing(bool anotherWindow = false) {
  const char* xvfb = std::getenv("XVFB_RUN");
  if (!xvfb || !*xvfb) return "xvfb-run not found";
  if (anotherWindow && (!onPath("xdotool") || !onPath("xmessage")))
    return "xdotool or xmessage missing";
  if (hilo::test::ServerProcess::binary().empty()) return "hilo-server is not built";
  return {};
}

fs::path freshDir(const char* name) {
  std::string dirTemplate = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
  return mkdtemp(dirTemplate.data()) ? fs::path(dirTemplate) : fs::path();
}

// The bonus page opens on the first won bet (the settings of these tests).
constexpr const char* kBonusAtEveryWin =
    R"({"BonusPageScript.Show_RVA_Bonus_Page": 1,
        "BonusPageScript.Show_RVA_Bonus_Page_When_User_Have_More_Than_That_Coins": 0)";

constexpr const char* kToTheGame =
    "waitfor Privacy_Policy_Page_Accept 40\nwait 1\nclick Privacy_Policy_Page_Accept\n"
    "waitfor Play_Button 10\nwait 0.5\nclick Play_Button\n"
    "waitfor Play_Button_Hi 20\nwait 2.5\n";

// From the start to the open bonus page: the indicator's explanation toggled on and off, then
// bets until one is won (every win opens the page here; a lost round's notice is closed first,
// and a won round's bonus page takes the later presses).
std::string toTheBonusPage() {
  std::string steps = kToTheGame;
  steps +=
      "click OpenBonusPageShowingIndicatorInfoImage_Button\n"
      "waitfor Bonus_Page_Showing_Indicator_Info_Image 2\n"
      "click OpenBonusPageShowingIndicatorInfoImage_Button\nwait 0.3\n";
  // A lost round 30 s into the scene brings an interstitial over everything: it is closed first,
  // so that no press meant for the game lands on the ad.
  const std::string closeAd = "clickif Ad_Close\nwait 0.3\n";
  for (int i = 0; i < 10; ++i)
    steps +=
        closeAd +
        "clickif CloseRoundLosePopupBoard_Button\nwait 0.3\nclickif Play_Button_Hi\nwait 3.2\n";
  return steps + closeAd + "waitfor Watch_Bonus_Rewarded_Video_Ad_Button 2\nwait 0.3\n";
}

// The partner's page "opens" in another window: the focus moves there, and once hilo is in the
// background the player stays 76 s and installs one app (the settings file's list), then comes
// back.
constexpr const char* kPartnerBrowser = R"sh(#!/bin/sh
dir="$HILO_BONUS_DIR"
echo "$1" >> "$dir/opened"
left=$(grep -c 'window in the background' "$dir/hilo.log")
xdotool windowfocus --sync "$(xdotool search --name '^xmessage$' | head -n 1)"
while [ "$(grep -c 'window in the background' "$dir/hilo.log")" -le "$left" ]; do sleep 0.005; done
sleep 76
cp "$dir/installed.json" "$dir/settings.json"
xdotool windowfocus --sync "$(xdotool search --name '^HiLo$' | head -n 1)"
)sh";

}  // namespace

TEST(BonusPage, ItsButtonsThroughTheWindowOpenAndCloseWhatTheyShouldAndGrantNothing) {
  if (const auto why = missing(); !why.empty()) GTEST_SKIP() << why;
  hilo::test::ServerProcess server;
  ASSERT_FALSE(server.baseUrl().empty());
  const fs::path dir = freshDir("hilo-bonus");
  ASSERT_FALSE(dir.empty());
  const std::string page = (dir / "page.png").string(), closed = (dir / "closed.png").string();
  std::string steps =
      toTheBonusPage() + "screenshot " + page +
      "\n"
      // A video closed before its end is not valid: the failure page over the offer.
      "click Watch_Bonus_Rewarded_Video_Ad_Button\nwaitfor Ad_Close 5\nwait 0.5\n"
      "click Ad_Close\n"
      "waitfor HideFailedToCompleteBonusStepsPage_Button 5\nwait 0.3\n"
      "click HideFailedToCompleteBonusStepsPage_Button\nwait 0.3\n"
      // Close asks first: No keeps the offer, Yes gives it up.
      "click Close_Bonus_Rewarded_Video_Ad_PageButton\n"
      "waitfor NoHideBonusCancelPage_Button 2\nwait 0.3\n"
      "click NoHideBonusCancelPage_Button\nwait 0.3\n"
      "click Close_Bonus_Rewarded_Video_Ad_PageButton\n"
      "waitfor YesCancelBonusRewardedVideoAdPage_Button 2\nwait 0.3\n"
      "click YesCancelBonusRewardedVideoAdPage_Button\nwait 0.5\n"
      "screenshot " +
      closed + "\nsettle\nquit\n";
  const auto [status, output] = play(server, dir, "bonus", steps,
                                     R"({"BonusPageScript.Show_RVA_Bonus_Page": 1,
               "BonusPageScript.Show_RVA_Bonus_Page_When_User_Have_More_Than_That_Coins": 0})");
  ASSERT_EQ(status, 0) << output;
  hilo::app::RgbImage open, shut;
  ASSERT_TRUE(hilo::app::readPng(page, open)) << output;
  ASSERT_TRUE(hilo::app::readPng(closed, shut)) << output;
  EXPECT_GT(colours(open), 200u);
  // The dimmed game behind the page and the game itself differ across most of the canvas.
  EXPECT_GT(hilo::test::differingPixels(open, shut), 100000u);

  hilo::services::SqliteStore store((dir / "store.sqlite").string());
  EXPECT_EQ(store.getInt("BonusPageCountKey", -1), 0) << "Yes empties the bar";
  const std::string player = store.getText(hilo::keys::kPlayerId, "");
  const auto ledger = nlohmann::json::parse(server.admin("ledger " + player));
  for (const auto& row : ledger)
    EXPECT_FALSE(row.at("code") == "CO" && row.at("delta") == 100) << ledger.dump(1);
  fs::remove_all(dir);
}

TEST(Clicky, AGameOfFiveTapsCostsOneClickyPointAndPaysFiveCoinsOnTheServer) {
  if (const auto why = missing(); !why.empty()) GTEST_SKIP() << why;
  hilo::test::ServerProcess server;
  ASSERT_FALSE(server.baseUrl().empty());
  const fs::path dir = freshDir("hilo-clicky");
  ASSERT_FALSE(dir.empty());

  // A first run makes the device's account; the operator then grants it one clicky point.
  auto [status, output] = play(server, dir, "first",
                               "waitfor Privacy_Policy_Page_Accept 40\nwait 1\n"
                               "click Privacy_Policy_Page_Accept\n"
                               "waitfor Play_Button 10\nwait 1\nquit\n");
  ASSERT_EQ(status, 0) << output;
  std::string player;
  {
    hilo::services::SqliteStore store((dir / "store.sqlite").string());
    player = store.getText(hilo::keys::kPlayerId, "");
  }
  ASSERT_EQ(player.size(), 16u) << output;
  server.admin("set-balance " + player + " CP 1");

  const std::string inPlay = (dir / "in-play.png").string(), won = (dir / "won.png").string();
  std::string steps =
      "waitfor Play_Button 40\nwait 0.5\nclick Play_Button\n"
      "waitfor Open_Clicky_Page_Button 20\nwait 2.5\n"
      "click Open_Clicky_Page_Button\n"
      "waitfor Start_Playing_Clicky_Game_Button 5\nwait 0.3\n"
      "click Start_Playing_Clicky_Game_Button\n"
      "waitfor Time_Count_Timer 10\nwait 0.3\n";
  // Five taps 0.3 s apart, past each tap's 0.2 s lock and inside the 2.4 s countdown: clicks and
  // the space bar in turn.
  for (int i = 0; i < 5; ++i)
    steps += std::string(i % 2 ? "key space\n" : "click Clicky_Button\n") + "wait 0.3\n";
  steps += "screenshot " + inPlay +
           "\n"
           // The countdown ends 2.4 s after the first tap; then the after-game ad.
           "waitfor Ad_Close 10\nwait 0.3\nclick Ad_Close\n"
           "waitfor ClickyGameCoinClaim_Button 5\nwait 0.5\n"
           "screenshot " +
           won + "\nclick ClickyGameCoinClaim_Button\nwait 1\nsettle\nquit\n";
  std::tie(status, output) = play(server, dir, "second", steps);
  ASSERT_EQ(status, 0) << output;
  for (const auto& shot : {inPlay, won}) {
    hilo::app::RgbImage image;
    ASSERT_TRUE(hilo::app::readPng(shot, image)) << shot << "\n" << output;
    EXPECT_GT(colours(image), 200u) << shot;
  }

  const auto ledger = nlohmann::json::parse(server.admin("ledger " + player));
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
  const auto balances = nlohmann::json::parse(server.admin("balances " + player));
  EXPECT_EQ(balances.dump().find("\"CP\":0") != std::string::npos, true) << balances.dump();
  fs::remove_all(dir);
}

TEST(BonusGrant, WatchedTappedSeventySixSecondsInAnotherWindowAndOneNewAppPayOneHundredCoins) {
  if (const auto why = missing(true); !why.empty()) GTEST_SKIP() << why;
  hilo::test::ServerProcess server;
  ASSERT_FALSE(server.baseUrl().empty());
  const fs::path dir = freshDir("hilo-bonus-grant");
  ASSERT_FALSE(dir.empty());
  std::ofstream(dir / "partner-browser") << kPartnerBrowser;
  fs::permissions(dir / "partner-browser", fs::perms::owner_all);
  std::ofstream(dir / "installed.json")
      << kBonusAtEveryWin << R"(, "installed": ["com.partner.game"]})";
  // The other X window stays up for the whole run; hilo's window is the one in front at first.
  std::ofstream(dir / "run.sh") << "xmessage -geometry 200x80+700+0 'another app' &\n"
                                << "other=$!\n\"$@\"\nstatus=$?\nkill $other\nexit $status\n";
  // Watch, tap the ad (the partner's page takes the player away), and after the return the
  // check's and the grant's waits; then the video, whose time ran out meanwhile, is closed.
  const std::string granted = (dir / "granted.png").string();
  const std::string steps = toTheBonusPage() +
                            "click Watch_Bonus_Rewarded_Video_Ad_Button\n"
                            "waitfor Ad_Page 5\nwait 0.5\nclick Ad_Page\n"
                            "wait 6\nclick Ad_Close\nwait 1\nsettle\nscreenshot " +
                            granted + "\nquit\n";
  const auto [status, output] =
      play(server, dir, "bonus", steps, std::string(kBonusAtEveryWin) + "}",
           "HILO_BONUS_DIR=" + dir.string(), "sh " + (dir / "run.sh").string(),
           (dir / "partner-browser").string());
  ASSERT_EQ(status, 0) << output;
  std::ifstream opened(dir / "opened");
  std::string partner;
  EXPECT_TRUE(std::getline(opened, partner)) << "the ad's tap opens the partner's page\n" << output;

  hilo::services::SqliteStore store((dir / "store.sqlite").string());
  EXPECT_EQ(store.getInt("BonusPageCountKey", -1), 0) << output;
  const std::string player = store.getText(hilo::keys::kPlayerId, "");
  const auto ledger = nlohmann::json::parse(server.admin("ledger " + player));
  int bonuses = 0;
  for (const auto& row : ledger)
    if (row.at("code") == "CO" && row.at("delta") == 100) ++bonuses;
  EXPECT_EQ(bonuses, 1) << ledger.dump(1) << output;
  fs::remove_all(dir);
}
