// The bonus page in the real window against a real hilo-server whose stand-in partner confirms
// installs by signed postbacks: the partner app installed while the player is away (through the
// partner's page, nothing on the device) earns the bonus, as the server's confirmed list is the
// device's count; with no postback the same time away earns nothing. The time away passes on
// the stepped device clock.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include "Window.h"

namespace fs = std::filesystem;

using hilo::test::stepFile;

namespace {

constexpr const char* kBonusAtEveryWin =
    R"({"BonusPageScript.Show_RVA_Bonus_Page": 1,
        "BonusPageScript.Show_RVA_Bonus_Page_When_User_Have_More_Than_That_Coins": 0})";

class VerifiedInstall : public hilo::test::WindowTest {
 protected:
  hilo::test::ServerProcess::Options serverOptions() const override {
    return {R"("partner_standin": {"secret": "stand-in-partner-secret-for-tests"})", {}};
  }
  bool needsAnotherWindow() const override { return true; }

  // 76 s in the partner's window, the install confirmed by the partner or not: the hundred-coin
  // credits the server's ledger holds afterwards.
  int hundredsAfter(bool confirmed) {
    fs::copy_file(fs::path(HILO_E2E_STEPS) / "partner-install-in-another-window.sh",
                  dir() / "browser");
    hilo::test::Launch launch;
    launch.settings = kBonusAtEveryWin;
    launch.steppedClock = true;
    launch.anotherWindow = true;
    launch.opener = (dir() / "browser").string();
    launch.environment = "HILO_OPENED=" + (dir() / "opened").string() +
                         " HILO_OUT=" + (dir() / "bonus.out").string() +
                         " HILO_SERVER=" + server().baseUrl();
    if (confirmed) launch.environment += " HILO_STORE=" + (dir() / "store.sqlite").string();
    const auto run =
        play("bonus",
             stepFile("to-the-game.txt") + stepFile("to-the-bonus-page.txt") +
                 stepFile("bonus-grant.txt", {{"DIR", dir().string()}, {"AWAY", "76 150"}}),
             launch);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(hilo::test::readAll(dir() / "opened").empty())
        << "the ad's tap opens the partner's page\n"
        << run.output;
    if (confirmed) {
      EXPECT_EQ(hilo::test::readAll(dir() / "opened.install"), "200\n")
          << "the stand-in partner's install\n"
          << run.output;
    }
    EXPECT_EQ(hilo::test::count(run.output, "confirmed partner apps: com.partner.game"),
              confirmed ? 1 : 0)
        << run.output;
    const std::string player =
        nlohmann::json::parse(server().admin("players")).at(0).at("player_id").get<std::string>();
    const auto ledger = nlohmann::json::parse(server().admin("ledger " + player));
    int hundreds = 0;
    for (const auto& row : ledger)
      if (row.at("code") == "CO" && row.at("delta") == 100) ++hundreds;
    if (HasFailure()) ADD_FAILURE() << ledger.dump(1) << run.output;
    return hundreds;
  }
};

}  // namespace

TEST_F(VerifiedInstall, TheBonusIsGrantedThroughAPartnerInstallTheServerConfirmed) {
  EXPECT_EQ(hundredsAfter(true), 1);
}

TEST_F(VerifiedInstall, TheBonusIsRefusedWhenThePartnersPostbackNeverCame) {
  EXPECT_EQ(hundredsAfter(false), 0);
}
