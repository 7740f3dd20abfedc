// The partner offers in a real window against a real hilo-server. A new player in the US opens
// the affiliate offer, visits the partner (the window minimised for longer than the stay) and is
// paid; the install offer's app is opened but not installed, so it fails. At the next start the
// device reports the app installed: the app, clicked before, is offered, confirmed on return and
// claimed. The server's ledger must hold each credit once.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "Pictures.h"
#include "app/Png.h"
#include "services/SqliteStore.h"
#include "shared/StoreKeys.h"
#include "support/ServerProcess.h"

namespace fs = std::filesystem;

using hilo::test::colours;

namespace {

struct HiloRun {
  int status;
  std::string output;
};

HiloRun runHilo(const fs::path& dir, const std::string& server, const std::string& steps,
                const std::string& extra) {
  std::ofstream(dir / "steps.txt") << steps;
  const std::string command =
      std::string("SDL_AUDIODRIVER=dummy ") + std::getenv("XVFB_RUN") +
      " -a -s '-screen 0 1024x1024x24' " + HILO_BIN + " --scene StartScene --server " + server +
      " --seed 4 --opener true --width 540 --height 960 --data-dir " + dir.string() +
      " --settings " + (dir / "settings.json").string() + " --script " +
      (dir / "steps.txt").string() + " " + extra + " > " + (dir / "out.txt").string() + " 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream out(dir / "out.txt");
  return {status,
          std::string((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>())};
}

// Credits of one code and amount in the player's ledger.
int credits(const nlohmann::json& ledger, const std::string& code, int delta) {
  int n = 0;
  for (const auto& row : ledger)
    if (row.at("code") == code && row.at("delta") == delta) ++n;
  return n;
}

}  // namespace

TEST(Offers, AVisitAndAnInstallArePaidOnceThroughTheWindow) {
  const char* xvfb = std::getenv("XVFB_RUN");
  if (!xvfb || !*xvfb) GTEST_SKIP() << "xvfb-run not found";
  if (hilo::test::ServerProcess::binary().empty()) GTEST_SKIP() << "hilo-server is not built";
  hilo::test::ServerProcess server;
  ASSERT_FALSE(server.baseUrl().empty());
  std::string dirTemplate = (fs::temp_directory_path() / "hilo-offers-XXXXXX").string();
  ASSERT_NE(mkdtemp(dirTemplate.data()), nullptr);
  const fs::path dir = dirTemplate;
  // A short stay, and one partner app.
  std::ofstream(dir / "settings.json")
      << R"({"AffiliateOffersScript.affiliateOfferPageStaySeconds": 2,
      "TrevloOffersScript.appTwoPromotionLink": "null",
      "TrevloOffersScript.appThreePromotionLink": "null",
      "TrevloOffersScript.appFourPromotionLink": "null"})";
  const std::string shots[] = {(dir / "1-offers.png").string(), (dir / "2-affiliate.png").string(),
                               (dir / "3-install-failed.png").string(),
                               (dir / "4-install-done.png").string()};

  std::string first =
      "waitfor Privacy_Policy_Page_Accept 40\nwait 1\n"
      "click Privacy_Policy_Page_Accept\nwaitfor Play_Button 10\nwait 0.5\n"
      "click Play_Button\n"
      "waitfor Open_Affiliate_Offers_Page_Button 20\nwait 0.5\n"
      "screenshot " +
      shots[0] +
      "\n"
      "click Open_Affiliate_Offers_Page_Button\nwait 0.3\n"
      "screenshot " +
      shots[1] +
      "\n"
      // Closing asks first; No keeps the page.
      "click Close_Affiliate_Offer_Page_Button\nwait 0.2\n"
      "click Affiliate_Offer_Cancel_Page_No_Button\nwait 0.2\n"
      // A visit without leaving the game fails; the retry with a stay pays.
      "click Go_To_Affiliate_Offer_Link_Button\nwait 4.5\n"
      "click Failed_To_Complete_Affiliate_Bonus_Steps_Page_OK_Button\nwait 0.2\n"
      "click Go_To_Affiliate_Offer_Link_Button\n"
      "away 3\n"
      "wait 5\n"
      "click Open_Trevlo_Offers_Page_Button\nwait 0.3\n"
      "click Close_Trevlo_App_List_Button\nwait 0.2\n"
      "click Open_Trevlo_App_List_Button\nwait 0.2\n"
      "click App_One_Button\n"
      "away 1\n"
      "wait 5.5\n"
      "screenshot " +
      shots[2] +
      "\n"
      "click Failed_To_Complete_Trevlo_Bonus_Steps_Page_OK_Button\nwait 0.3\n"
      "click Close_Trevlo_Offer_Page_Button\nwait 0.2\n"
      "click Trevlo_Offer_Cancel_Page_Yes_Button\nwait 0.3\nsettle\nquit\n";
  const HiloRun one = runHilo(dir, server.baseUrl(), first, "");
  ASSERT_EQ(one.status, 0) << one.output;
  EXPECT_NE(one.output.find("opening " + server.baseUrl() + "/partners/offer"), std::string::npos)
      << one.output;
  EXPECT_NE(one.output.find("opening " + server.baseUrl() + "/partners/apps/com.hilo.partner.app1"),
            std::string::npos)
      << one.output;

  std::string second =
      "waitfor Play_Button 40\nwait 5\nclick Play_Button\n"
      "waitfor Open_Trevlo_Offers_Page_Button 20\nwait 0.8\n"
      "click Open_Trevlo_Offers_Page_Button\nwait 0.3\n"
      "click App_One_Button\n"
      "away 1\n"
      "wait 5.5\n"
      "screenshot " +
      shots[3] +
      "\n"
      "click Claim_Trevlo_Coin_Reward_Button\nwait 2\nsettle\nquit\n";
  const HiloRun two = runHilo(dir, server.baseUrl(), second, "--installed com.hilo.partner.app1");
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
  fs::remove_all(dir);
}
