// A hearts video under verification, in the real window against a real hilo-server with the
// stand-in ad network: watched to its end it is credited, through the network's signed callback;
// closed early, or claimed by a client that shows no ad, it is refused and changes nothing.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Window.h"

namespace fs = std::filesystem;

using hilo::test::curl;
using hilo::test::stepFile;

namespace {

constexpr const char* kAdminToken = "verified-video-test-admin-token-012";

// A seed for the stand-in network's signing key, made for this run.
std::string randomSeed() {
  std::random_device entropy;
  std::string hex;
  char byte[3];
  for (int i = 0; i < 32; ++i) {
    std::snprintf(byte, sizeof byte, "%02x", entropy() & 0xff);
    hex += byte;
  }
  return hex;
}

class VerifiedVideo : public hilo::test::WindowTest {
 protected:
  hilo::test::ServerProcess::Options serverOptions() const override {
    return {R"("ad_network_standin": {"seed": ")" + randomSeed() + R"(", "video_seconds": 2})",
            {std::string("HILO_ADMIN_TOKEN=") + kAdminToken}};
  }
  // The hearts video watched for `watch` seconds of its 5, then closed.
  void watch(const std::string& name, const std::string& seconds) {
    hilo::test::Launch launch;
    launch.seed = 5;
    launch.fixedStep = false;
    const auto run = play(name, stepFile("hearts-video.txt", {{"WATCH", seconds}}), launch);
    ASSERT_EQ(run.status, 0) << run.output;
  }
  // The player's hearts credits in the ledger, as delta and the view that paid it.
  std::vector<std::pair<int, std::string>> heartsCredits(const std::string& player) {
    std::vector<std::pair<int, std::string>> out;
    for (const auto& row : nlohmann::json::parse(server().admin("ledger " + player)))
      if (row.at("code") == "ST" && row.at("reason") == "add")
        out.emplace_back(row.at("delta").get<int>(), row.at("ref").get<std::string>());
    return out;
  }
};

}  // namespace

TEST_F(VerifiedVideo, AHeartsVideoWatchedToItsEndIsCreditedAndNothingElseIs) {
  server().admin("set-setting VerifiedVideo.stamina true");
  // Watched to the end, then closed: the network confirms it, the game credits it.
  ASSERT_NO_FATAL_FAILURE(watch("watched", "5.5"));
  const std::string player =
      nlohmann::json::parse(server().admin("players")).at(0).at("player_id").get<std::string>();
  const auto watched = heartsCredits(player);
  ASSERT_EQ(watched.size(), 1u);
  EXPECT_GE(watched[0].first, 5);
  EXPECT_LE(watched[0].first, 15);
  EXPECT_EQ(watched[0].second.rfind("view:", 0), 0u) << watched[0].second;
  const auto views = nlohmann::json::parse(
      curl("-H 'Authorization: Bearer " + std::string(kAdminToken) + "' -d '{\"player_id\": \"" +
           player + "\"}' " + server().consoleUrl() + "/admin/v1/players/views"));
  ASSERT_EQ(views.at("views").size(), 1u) << views;
  EXPECT_EQ(views.at("views").at(0).at("feature"), "stamina");

  // Closed after a second: no callback, no credit.
  ASSERT_NO_FATAL_FAILURE(watch("closed-early", "1"));
  EXPECT_EQ(heartsCredits(player), watched);

  // The same player's device claims hearts with no ad at all: refused, nothing changes.
  std::string device;
  std::ifstream(dir() / "device-id") >> device;
  const auto login = nlohmann::json::parse(curl("-d '{\"title\": \"HILO\", \"device_id\": \"" +
                                                device + "\", \"create\": false}' " +
                                                server().baseUrl() + "/v1/login/device"));
  ASSERT_EQ(login.at("player_id"), player) << login;
  const auto forged = nlohmann::json::parse(
      curl("-H 'Authorization: Bearer " + login.at("session").get<std::string>() +
           "' -d '{\"code\": \"ST\", \"amount\": 15}' " + server().baseUrl() + "/v1/currency/add"));
  EXPECT_EQ(forged.at("error"), "CreditRefused") << forged;
  EXPECT_EQ(heartsCredits(player), watched);
}
