// The partner offers in a real window against a real hilo-server. A new player in the US opens
// the affiliate offer, visits the partner (the window minimised for longer than the stay) and is
// paid; the install offer's app is opened but not installed, so it fails. At the next start the
// device reports the app installed: the app, clicked before, is offered, confirmed on return and
// claimed. The server's ledger must hold each credit once.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "Pictures.h"
#include "Window.h"
#include "app/Png.h"
#include "services/SqliteStore.h"
#include "shared/StoreKeys.h"

namespace fs = std::filesystem;

using hilo::test::colours;

namespace {

class Offers : public hilo::test::WindowTest {
 protected:
  hilo::test::Played runHilo(const std::string& steps, const std::string& extra) {
    hilo::test::Launch launch;
    launch.seed = 4;
    launch.fixedStep = false;
    launch.options = " --settings " + (dir() / "settings.json").string() + " " + extra;
    return play("run" + std::to_string(++runs_), steps, launch);
  }

 private:
  int runs_ = 0;
};
// Credits of one code and amount in the player's ledger.
int credits(const nlohmann::json& ledger, const std::string& code, int delta) {
  int n = 0;
  for (const auto& row : ledger)
    if (row.at("code") == code && row.at("delta") == delta) ++n;
  return n;
}

}  // namespace

TEST_F(Offers, AVisitAndAnInstallArePaidOnceThroughTheWindow) {
  const fs::path dir = this->dir();
  auto& server = this->server();
  // A short stay, and one partner app.
  std::ofstream(dir / "settings.json")
      << R"({"AffiliateOffersScript.affiliateOfferPageStaySeconds": 2,
      "TrevloOffersScript.appTwoPromotionLink": "null",
      "TrevloOffersScript.appThreePromotionLink": "null",
      "TrevloOffersScript.appFourPromotionLink": "null"})";
  const std::string shots[] = {(dir / "1-offers.png").string(), (dir / "2-affiliate.png").string(),
                               (dir / "3-install-failed.png").string(),
                               (dir / "4-install-done.png").string()};

  const std::map<std::string, std::string> values = {{"DIR", dir.string()}};
  const hilo::test::Played one = runHilo(hilo::test::stepFile("offers-first.txt", values), "");
  ASSERT_EQ(one.status, 0) << one.output;
  EXPECT_NE(one.output.find("opening " + server.baseUrl() + "/partners/offer"), std::string::npos)
      << one.output;
  EXPECT_NE(one.output.find("opening " + server.baseUrl() + "/partners/apps/com.hilo.partner.app1"),
            std::string::npos)
      << one.output;

  const hilo::test::Played two = runHilo(hilo::test::stepFile("offers-second.txt", values),
                                         "--installed com.hilo.partner.app1");
  ASSERT_EQ(two.status, 0) << two.output;

  for (const auto& shot : shots) {
    hilo::app::RgbImage image;
    ASSERT_TRUE(hilo::app::readPng(shot, image)) << shot;
    EXPECT_GT(colours(image), 200u) << shot;
  }
  hilo::services::SqliteStore store((dir / "store.sqlite").string());
  EXPECT_EQ(store.getInt("AppOneButtonClickCountKey", 0), 2);
  EXPECT_EQ(store.getInt("AppOneIsSuccessfullyInstalledKey", 0), 1);
  const std::string player = store.getText(hilo::keys::kPlayerId, "");
  ASSERT_FALSE(player.empty()) << one.output;
  const auto ledger = nlohmann::json::parse(server.admin("ledger " + player));
  EXPECT_EQ(credits(ledger, "CO", 100), 1) << ledger.dump(1);
  EXPECT_EQ(credits(ledger, "AO", 1), 1) << ledger.dump(1);
  EXPECT_EQ(credits(ledger, "CO", 50), 1) << ledger.dump(1);
  EXPECT_EQ(credits(ledger, "SO", 1), 1) << ledger.dump(1);
}
