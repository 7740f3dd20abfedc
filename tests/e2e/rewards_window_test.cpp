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
#include "Window.h"
#include "app/Png.h"
#include "services/SqliteStore.h"
#include "shared/ServerTime.h"
#include "shared/StoreKeys.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kAdminToken = "timed-rewards-test-admin-token-0123";

using hilo::test::curl;

// The deltas of one currency in the player's ledger, oldest first (opening rows left out).
std::vector<int> deltas(const hilo::test::ServerProcess& server, const std::string& player,
                        const std::string& code) {
  std::vector<int> out;
  for (const auto& row : nlohmann::json::parse(server.admin("ledger " + player)))
    if (row.at("code") == code && row.at("reason") != "opening")
      out.push_back(row.at("delta").get<int>());
  return out;
}

class TimedRewards : public hilo::test::WindowTest {
 protected:
  hilo::test::ServerProcess::Options serverOptions() const override {
    return {R"("test_mode": true)", {std::string("HILO_ADMIN_TOKEN=") + kAdminToken}};
  }
  // Runs hilo on the one data folder with these steps; empty when it went well, else its output.
  std::string play(const std::string& name, const std::string& steps) {
    hilo::test::Launch launch;
    launch.seed = 5;
    launch.dataDir = dir() / "data";
    const auto run = WindowTest::play(name, steps, launch);
    return run.status == 0 ? std::string() : run.output;
  }
  std::string steps(const std::string& file) const {
    return hilo::test::stepFile(file, {{"DIR", dir().string()}});
  }
  std::string shot(const std::string& name) const { return (dir() / (name + ".png")).string(); }
};

}  // namespace

TEST_F(TimedRewards, ClaimedThroughTheWindowLedgeredAndRefusedUntilTheServersNextDay) {
  ASSERT_EQ(play("first", steps("rewards-first.txt")), "");
  std::string player, dailyStamp, earnStamp;
  {
    hilo::services::SqliteStore store((dir() / "data" / "store.sqlite").string());
    player = store.getText(hilo::keys::kPlayerId, "");
    dailyStamp = store.getText("_DailyCheckInTimer", "");
    earnStamp = store.getText("/timer", "");
    EXPECT_GT(store.getInt("_DailyCheckInDate", 0), 1000000);
    EXPECT_GT(store.getInt("/date", 0), 1000000);
  }
  ASSERT_EQ(player.size(), 16u);
  EXPECT_TRUE(hilo::shared::parseTimeOfDay(dailyStamp)) << dailyStamp;
  EXPECT_TRUE(hilo::shared::parseTimeOfDay(earnStamp)) << earnStamp;
  EXPECT_EQ(deltas(server(), player, "CO"), std::vector<int>{30});
  EXPECT_EQ(deltas(server(), player, "NU"), std::vector<int>{1});

  // The same server day: the daily tile shows its countdown and a press only gets the toast;
  // the hourly check-in and video offer 1 (its video watched to the end) pay.
  ASSERT_EQ(play("second", steps("into-the-game.txt") + steps("rewards-second.txt")), "");
  EXPECT_EQ(deltas(server(), player, "CO"), (std::vector<int>{30, 10, 5}));
  EXPECT_EQ(deltas(server(), player, "NU"), (std::vector<int>{1, 1, 1}));

  // The server's clock moves to 10 s past its next midnight; the machine's clock is untouched.
  const auto now = nlohmann::json::parse(curl(server().baseUrl() + "/v1/time")).at("time");
  const std::string time = now.get<std::string>().substr(11, 8);
  const auto secondsToday = hilo::shared::parseTimeOfDay(time);
  ASSERT_TRUE(secondsToday) << now;
  const int shift = 86400 - *secondsToday + 10;
  const auto shifted =
      nlohmann::json::parse(curl("-X POST -H 'Authorization: Bearer " + std::string(kAdminToken) +
                                 "' -d '" + nlohmann::json{{"shift_seconds", shift}}.dump() + "' " +
                                 server().consoleUrl() + "/admin/v1/test/clock"));
  ASSERT_EQ(shifted.at("shift_seconds"), shift) << shifted;

  ASSERT_EQ(play("third", steps("into-the-game.txt") + steps("rewards-third.txt")), "");
  EXPECT_EQ(deltas(server(), player, "CO"), (std::vector<int>{30, 10, 5, 30}));
  EXPECT_EQ(deltas(server(), player, "NU"), (std::vector<int>{1, 1, 1, 1}));

  for (const char* name :
       {"earn-open", "earn-pressed", "available", "daily-counting", "all-counting"}) {
    hilo::app::RgbImage image;
    ASSERT_TRUE(hilo::app::readPng(shot(name), image)) << name;
    EXPECT_GT(hilo::test::colours(image), 200u) << name;
  }
}
