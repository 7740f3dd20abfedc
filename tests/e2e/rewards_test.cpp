// The timed rewards in a real window against a real hilo-server in test mode: the earn-more-coins
// page's timer, the daily check-in claimed through its tile, refused on a later visit of the same
// server day, the hourly check-in and a video offer, and the daily check-in again once the
// server's clock has been shifted to its next day. The server's ledger must hold exactly what
// each claim credits.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Pictures.h"
#include "app/Png.h"
#include "services/SqliteStore.h"
#include "shared/ServerTime.h"
#include "shared/StoreKeys.h"
#include "support/ServerProcess.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kAdminToken = "timed-rewards-test-admin-token-0123";

std::string readAll(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What curl prints for a request to the server.
std::string curl(const std::string& args) {
  std::string out;
  FILE* p = popen(("curl -s " + args).c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

// The deltas of one currency in the player's ledger, oldest first (opening rows left out).
std::vector<int> deltas(const hilo::test::ServerProcess& server, const std::string& player,
                        const std::string& code) {
  std::vector<int> out;
  for (const auto& row : nlohmann::json::parse(server.admin("ledger " + player)))
    if (row.at("code") == code && row.at("reason") != "opening")
      out.push_back(row.at("delta").get<int>());
  return out;
}

class Window {
 public:
  Window(const std::string& xvfb, const std::string& server, fs::path dir)
      : xvfb_(xvfb), server_(server), dir_(std::move(dir)) {}

  // Runs hilo on the one data folder with these steps; empty when it went well, else its output.
  std::string play(const std::string& name, const std::string& steps) {
    const fs::path script = dir_ / (name + ".txt");
    std::ofstream(script) << steps;
    const fs::path out = dir_ / (name + ".out");
    const std::string command =
        "SDL_AUDIODRIVER=dummy " + xvfb_ + " -a -s '-screen 0 1024x1024x24' " +
        HILO_BIN " --opener true" + " --scene StartScene --server " + server_ +
        " --seed 5 --width 540 --height 960 --data-dir " + (dir_ / "data").string() + " --script " +
        script.string() + " > " + out.string() + " 2>&1";
    return std::system(command.c_str()) == 0 ? std::string() : readAll(out);
  }
  std::string shot(const std::string& name) const { return (dir_ / (name + ".png")).string(); }

 private:
  std::string xvfb_, server_;
  fs::path dir_;
};

// From the home scene (consent asked on a first start) into the game scene, whose checks have run
// and had their answers.
std::string intoTheGame() {
  return "waitfor Play_Button 40\nwait 1\nclickif Privacy_Policy_Page_Accept\nwait 0.5\n"
         "click Play_Button\nwaitfor DailyCheckInButton 20\nwait 6.5\nsettle\n";
}

}  // namespace

TEST(TimedRewards, ClaimedThroughTheWindowLedgeredAndRefusedUntilTheServersNextDay) {
  const char* xvfb = std::getenv("XVFB_RUN");
  if (!xvfb || !*xvfb) GTEST_SKIP() << "xvfb-run not found";
  if (hilo::test::ServerProcess::binary().empty()) GTEST_SKIP() << "hilo-server is not built";
  hilo::test::ServerProcess server(
      {R"("test_mode": true)", {std::string("HILO_ADMIN_TOKEN=") + kAdminToken}});
  ASSERT_FALSE(server.baseUrl().empty());
  std::string dirTemplate = (fs::temp_directory_path() / "hilo-rewards-XXXXXX").string();
  ASSERT_NE(mkdtemp(dirTemplate.data()), nullptr);
  const fs::path dir = dirTemplate;
  Window window(xvfb, server.baseUrl(), dir);

  // A first start: the earn-more-coins timer, then the daily check-in claimed.
  const std::string first =
      "waitfor Privacy_Policy_Page_Accept 40\nwait 1\nclick Privacy_Policy_Page_Accept\n"
      "waitfor Open_Earn_More_Coins_Page_Button 10\nwait 0.5\n"
      "click Open_Earn_More_Coins_Page_Button\nwait 0.3\nscreenshot " +
      window.shot("earn-open") + "\nclick VideoOfferTimerButton\nwait 2.5\nscreenshot " +
      window.shot("earn-pressed") +
      "\nclick Close_Earn_More_Coins_Page_Button\nwait 0.3\nclick Play_Button\n"
      "waitfor DailyCheckInButton 20\nwait 6.5\nsettle\nscreenshot " +
      window.shot("available") + "\nclick DailyCheckInButton\nwait 1.5\nsettle\nscreenshot " +
      window.shot("daily-counting") + "\nquit\n";
  ASSERT_EQ(window.play("first", first), "");
  std::string player, dailyStamp, earnStamp;
  {
    hilo::services::SqliteStore store((dir / "data" / "store.sqlite").string());
    player = store.getText(hilo::keys::kPlayerId, "");
    dailyStamp = store.getText("_DailyCheckInTimer", "");
    earnStamp = store.getText("/timer", "");
    EXPECT_GT(store.getInt("_DailyCheckInDate", 0), 1000000);
    EXPECT_GT(store.getInt("/date", 0), 1000000);
  }
  ASSERT_EQ(player.size(), 16u);
  EXPECT_TRUE(hilo::shared::parseTimeOfDay(dailyStamp)) << dailyStamp;
  EXPECT_TRUE(hilo::shared::parseTimeOfDay(earnStamp)) << earnStamp;
  EXPECT_EQ(deltas(server, player, "CO"), std::vector<int>{30});
  EXPECT_EQ(deltas(server, player, "NU"), std::vector<int>{1});

  // The same server day: the daily tile shows its countdown and a press only gets the toast;
  // the hourly check-in and video offer 1 (its video watched to the end) pay.
  const std::string second = intoTheGame() +
                             "click DailyCheckInButton\nwait 1\nclick HourlyCheckInButton\n"
                             "wait 1.5\nclick VideoOffers1Button\nwaitfor Ad_Close 10\nwait 5.5\n"
                             "click Ad_Close\nwait 1.5\nsettle\nscreenshot " +
                             window.shot("all-counting") + "\nquit\n";
  ASSERT_EQ(window.play("second", second), "");
  EXPECT_EQ(deltas(server, player, "CO"), (std::vector<int>{30, 10, 5}));
  EXPECT_EQ(deltas(server, player, "NU"), (std::vector<int>{1, 1, 1}));

  // The server's clock moves to 10 s past its next midnight; the machine's clock is untouched.
  const auto now = nlohmann::json::parse(curl(server.baseUrl() + "/v1/time")).at("time");
  const std::string time = now.get<std::string>().substr(11, 8);
  const auto secondsToday = hilo::shared::parseTimeOfDay(time);
  ASSERT_TRUE(secondsToday) << now;
  const int shift = 86400 - *secondsToday + 10;
  const auto shifted =
      nlohmann::json::parse(curl("-X POST -H 'Authorization: Bearer " + std::string(kAdminToken) +
                                 "' -d '" + nlohmann::json{{"shift_seconds", shift}}.dump() + "' " +
                                 server.baseUrl() + "/admin/v1/test/clock"));
  ASSERT_EQ(shifted.at("shift_seconds"), shift) << shifted;

  const std::string third = intoTheGame() + "click DailyCheckInButton\nwait 1.5\nsettle\nquit\n";
  ASSERT_EQ(window.play("third", third), "");
  EXPECT_EQ(deltas(server, player, "CO"), (std::vector<int>{30, 10, 5, 30}));
  EXPECT_EQ(deltas(server, player, "NU"), (std::vector<int>{1, 1, 1, 1}));

  for (const char* name :
       {"earn-open", "earn-pressed", "available", "daily-counting", "all-counting"}) {
    hilo::app::RgbImage image;
    ASSERT_TRUE(hilo::app::readPng(window.shot(name), image)) << name;
    EXPECT_GT(hilo::test::colours(image), 200u) << name;
  }
  fs::remove_all(dir);
}
