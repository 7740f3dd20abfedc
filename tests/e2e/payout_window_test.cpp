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
#include "Window.h"
#include "app/Png.h"
#include "services/SqliteStore.h"
#include "services/StoreOutbox.h"
#include "shared/StoreKeys.h"

namespace fs = std::filesystem;

namespace {

class Payout : public hilo::test::WindowTest {
 protected:
  // The game's forms name their player in "PlayfabIdValue".
  static std::string config() { return R"("payout_player_field": "PlayfabIdValue")"; }
  hilo::test::ServerProcess::Options serverOptions() const override { return {config(), {}}; }
  hilo::test::Played runHilo(const std::string& steps) {
    hilo::test::Launch launch;
    launch.seed = 5;
    launch.fixedStep = false;
    launch.options = " --settings " + (dir() / "settings.json").string();
    return play("run" + std::to_string(++runs_), steps, launch);
  }

 private:
  int runs_ = 0;
};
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

TEST_F(Payout, ARequestKeptWhileTheEndpointIsDownArrivesOnce) {
  const fs::path dir = this->dir();
  auto& server = this->server();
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
  auto made = runHilo(hilo::test::stepFile("account-made.txt"));
  ASSERT_EQ(made.status, 0) << made.output;
  const std::string player = hilo::services::SqliteStore((dir / "store.sqlite").string())
                                 .getText(hilo::keys::kPlayerId, "");
  ASSERT_EQ(player.size(), 16u) << made.output;
  server.admin("set-balance " + player + " CO 30000");

  const std::string shot = (dir / "shot-").string();
  auto bought = runHilo(hilo::test::stepFile("payout-buy.txt", {{"DIR", dir.string()}}));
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
  hilo::test::ServerProcess endpoint({config(), {}, server.dbPath(), endpointPort.port});
  ASSERT_FALSE(endpoint.baseUrl().empty());
  const std::string home = hilo::test::stepFile("home-sends-kept.txt");
  auto sent = runHilo(home);
  ASSERT_EQ(sent.status, 0) << sent.output;
  EXPECT_EQ(payoutsOf(server, player), 1) << sent.output;
  EXPECT_FALSE(hilo::services::SqliteStore((dir / "store.sqlite").string())
                   .has(hilo::services::StoreOutbox::kStoreKey));

  // The same request again, as after an answer that was lost: stored once all the same.
  hilo::services::SqliteStore((dir / "store.sqlite").string())
      .setText(hilo::services::StoreOutbox::kStoreKey, kept);
  auto again = runHilo(home);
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
