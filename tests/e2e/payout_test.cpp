// A payout through the real window against real hilo-servers. The player types the form (typing,
// backspace, tab between the fields, a paste), buys the 1-dollar payout, and its request finds
// the payout endpoint down: the success page says it is kept. The endpoint comes back and the
// next start sends it; the operator's listing shows it once, the ledger the purchase's debit
// once, and a second copy of the same request (same key) stores nothing.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "Pictures.h"
#include "app/Png.h"
#include "services/SqliteStore.h"
#include "services/StoreOutbox.h"
#include "shared/StoreKeys.h"
#include "support/ServerProcess.h"

namespace fs = std::filesystem;

namespace {

struct HiloRun {
  int status;
  std::string output;
};

HiloRun runHilo(const fs::path& dir, const std::string& server, const std::string& steps) {
  std::ofstream(dir / "steps.txt") << steps;
  const std::string command =
      std::string("SDL_AUDIODRIVER=dummy ") + std::getenv("XVFB_RUN") +
      " -a -s '-screen 0 1024x1024x24' " + HILO_BIN + " --scene StartScene --server " + server +
      " --seed 5 --opener true --width 540 --height 960 --data-dir " + dir.string() +
      " --settings " + (dir / "settings.json").string() + " --script " +
      (dir / "steps.txt").string() + " > " + (dir / "out.txt").string() + " 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream out(dir / "out.txt");
  return {status,
          std::string((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>())};
}

// A loopback port nothing listens on, held until released: bound but not listening, it refuses
// connections, and no server another test starts beside this one is given it meanwhile.
class ReservedPort {
 public:
  ReservedPort() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
  }
  ~ReservedPort() { release(); }
  ReservedPort(const ReservedPort&) = delete;
  ReservedPort& operator=(const ReservedPort&) = delete;
  void release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  int port = 0;

 private:
  int fd_;
};

int payoutsOf(const hilo::test::ServerProcess& server, const std::string& player) {
  int n = 0;
  for (const auto& row : nlohmann::json::parse(server.admin("payouts")))
    n += row.at("player_id") == player;
  return n;
}

int purchaseDebits(const hilo::test::ServerProcess& server, const std::string& player) {
  int n = 0;
  for (const auto& row : nlohmann::json::parse(server.admin("ledger " + player)))
    n += row.at("reason") == "purchase";
  return n;
}

}  // namespace

TEST(Payout, ARequestKeptWhileTheEndpointIsDownArrivesOnce) {
  const char* xvfb = std::getenv("XVFB_RUN");
  if (!xvfb || !*xvfb) GTEST_SKIP() << "xvfb-run not found";
  if (hilo::test::ServerProcess::binary().empty()) GTEST_SKIP() << "hilo-server is not built";
  // The game's forms name their player in "PlayfabIdValue".
  const std::string config = R"("payout_player_field": "PlayfabIdValue")";
  hilo::test::ServerProcess server({config, {}});
  ASSERT_FALSE(server.baseUrl().empty());
  std::string dirTemplate = (fs::temp_directory_path() / "hilo-payout-XXXXXX").string();
  ASSERT_NE(mkdtemp(dirTemplate.data()), nullptr);
  const fs::path dir = dirTemplate;
  // The payout endpoint: a second server over the same database, down for the first post.
  ReservedPort endpointPort;
  {
    std::ofstream settings(dir / "settings.json");
    settings << "{";
    const char* forms[] = {"OneDollar",   "ThreeDollar",    "FiveDollar",
                           "FiftyRupees", "OneFiftyRupees", "TwoFiftyRupees"};
    for (int i = 0; i < 6; ++i)
      settings << (i ? ", " : "") << '"' << forms[i]
               << "ReceivePaymentDetailsScript.payoutEndpoint\": \"http://127.0.0.1:"
               << endpointPort.port << '"';
    settings << "}";
  }

  // A first start makes the account; the operator gives it coins.
  auto made = runHilo(dir, server.baseUrl(),
                      "waitfor Privacy_Policy_Page_Accept 40\nwait 1\n"
                      "click Privacy_Policy_Page_Accept\nwaitfor Payout_Button 10\nquit\n");
  ASSERT_EQ(made.status, 0) << made.output;
  const std::string player = hilo::services::SqliteStore((dir / "store.sqlite").string())
                                 .getText(hilo::keys::kPlayerId, "");
  ASSERT_EQ(player.size(), 16u) << made.output;
  server.admin("set-balance " + player + " CO 30000");

  const std::string shot = (dir / "shot-").string();
  const std::string buy =
      "waitfor Payout_Button 40\nwait 0.5\nclick Payout_Button\n"
      "waitfor Worldwide_Button 10\nwait 0.5\nscreenshot " +
      shot +
      "region.png\n"
      "click Worldwide_Button\nwaitfor Paypal_Payout_Button_1 10\nwait 1\n"
      "screenshot " +
      shot +
      "paypal.png\n"
      "click Paypal_Payout_Button_1\nwaitfor One_Dollar_FullName_Input 10\nwait 0.3\n"
      "click One_Dollar_FullName_Input\nwait 0.2\ntype Annx\nwait 0.2\nkey backspace\n"
      "wait 0.3\nscreenshot " +
      shot +
      "form-warning.png\n"
      "type a Smith\nwait 0.2\nkey tab\nwait 0.3\ntype Anna.Smith@Example.com\nwait 0.2\n"
      "key tab\nwait 0.3\npaste Anna.Smith@Example.com\nwait 0.5\n"
      "screenshot " +
      shot +
      "form-filled.png\n"
      "click One_Dollar_Submit_Button\nwait 2.5\nsettle\nscreenshot " +
      shot + "queued.png\nquit\n";
  auto bought = runHilo(dir, server.baseUrl(), buy);
  ASSERT_EQ(bought.status, 0) << bought.output;
  EXPECT_EQ(purchaseDebits(server, player), 1) << bought.output;
  EXPECT_EQ(payoutsOf(server, player), 0);
  const std::string kept = hilo::services::SqliteStore((dir / "store.sqlite").string())
                               .getText(hilo::services::StoreOutbox::kStoreKey, "");
  ASSERT_NE(kept.find("anna.smith@example.com"), std::string::npos) << bought.output;
  ASSERT_NE(kept.find("\"Anna Smith\""), std::string::npos) << kept;
  for (const char* name : {"region", "paypal", "form-warning", "form-filled", "queued"}) {
    hilo::app::RgbImage image;
    ASSERT_TRUE(hilo::app::readPng(shot + name + ".png", image)) << name;
    EXPECT_GT(hilo::test::colours(image), 200u) << name;
  }

  // The endpoint is back; the home scene of the next start sends the kept request.
  endpointPort.release();
  hilo::test::ServerProcess endpoint({config, {}, server.dbPath(), endpointPort.port});
  ASSERT_FALSE(endpoint.baseUrl().empty());
  const std::string home = "waitfor Payout_Button 40\nwait 3\nsettle\nquit\n";
  auto sent = runHilo(dir, server.baseUrl(), home);
  ASSERT_EQ(sent.status, 0) << sent.output;
  EXPECT_EQ(payoutsOf(server, player), 1) << sent.output;
  EXPECT_FALSE(hilo::services::SqliteStore((dir / "store.sqlite").string())
                   .has(hilo::services::StoreOutbox::kStoreKey));

  // The same request again, as after an answer that was lost: stored once all the same.
  hilo::services::SqliteStore((dir / "store.sqlite").string())
      .setText(hilo::services::StoreOutbox::kStoreKey, kept);
  auto again = runHilo(dir, server.baseUrl(), home);
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(payoutsOf(server, player), 1);
  EXPECT_EQ(purchaseDebits(server, player), 1);
  const auto listed = nlohmann::json::parse(server.admin("payouts"));
  ASSERT_FALSE(listed.empty());
  const auto& fields = listed.back().at("fields");
  EXPECT_EQ(fields.at("FullNameFieldValue"), "Anna Smith");
  EXPECT_EQ(fields.at("PaypalEmailFieldValue"), "anna.smith@example.com");
  EXPECT_EQ(fields.at("DollarAmountValue"), "1");
  EXPECT_EQ(fields.at("LocationCoordinateValue"), "0 , 0");
  EXPECT_EQ(fields.at("PlayfabIdValue"), player);
}
