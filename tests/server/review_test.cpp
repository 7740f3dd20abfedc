// What sends a payout to the operator's review, against a real hilo-server: a device id or a
// login address shared with other players who asked for payouts, an account younger than the
// title's review age, play faster than the fastest honest play; and a payout of none of these
// goes straight to pending. Each summary names its reasons.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/server/support/protocol_client.h"
#include "tests/server/support/shared_servers.h"

namespace hilo::server::test {
namespace {

using nlohmann::json;

class ReviewTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    const std::string db = freshDatabase(GetParam(), dir_);
    if (db.empty()) GTEST_SKIP() << "PostgreSQL is not available";
    // Two titles, so that one device id can hold two accounts; an hour's review age. The
    // earning rules are off: the fast player's coins must be credited to be judged.
    json hilo = json::parse(std::ifstream(titleFileWith({{"review_account_age_seconds", 3600}})));
    json other = hilo;
    other["id"] = "HILO2";
    const std::string titles = dir_.file("titles.json");
    std::ofstream(titles) << json::array({hilo, other}).dump();
    server_ = std::make_unique<ServerProcess>(
        db, testConfig(R"("test_mode": true, "earning_rules": false, "logins_per_minute": 0,
                          "trusted_proxies": ["127.0.0.1"], "titles": [")" +
                       titles + R"("])"));
    client_ = std::make_unique<HttpClient>(server_->port());
    console_ = std::make_unique<HttpClient>(server_->consolePort());
  }

  // A device login through the proxy from `address`.
  Player login(const std::string& title, const std::string& device, const std::string& address) {
    const std::string body = json{{"title", title}, {"device_id", device}, {"create", true}}.dump();
    const Reply r = client_->raw(
        "POST /v1/login/device HTTP/1.1\r\nHost: x\r\nX-Forwarded-For: " + address +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\n\r\n" + body);
    EXPECT_EQ(outcome(r), "200") << r.body;
    return {r.json.value("player_id", ""), r.json.value("session", "")};
  }
  json admin(const std::string& path, const json& body) {
    const Reply r = console_->post(path, body, kTestAdminToken);
    EXPECT_EQ(outcome(r), "200") << path << ": " << r.body;
    return r.json;
  }
  // Buys the tier-4 dollar with coins the operator gave and asks for its payout.
  json payout(const Player& p) {
    admin("/admin/v1/grant", {{"player_id", p.id}, {"code", "CO"}, {"balance", 4500}});
    EXPECT_EQ(outcome(client_->post(
                  "/v1/purchase",
                  {{"item_id", "1 USD For Tier 4 Countries"}, {"price", 4500}, {"currency", "CO"}},
                  p.token)),
              "200");
    const Reply r = client_->request("POST", "/PaypalPayout.php",
                                     "PlayfabIdValue=" + p.id + "&DollarAmountValue=1", p.token,
                                     "application/x-www-form-urlencoded");
    EXPECT_EQ(outcome(r), "200") << r.body;
    return admin("/admin/v1/payouts/summary", {{"id", r.json.value("payout_id", 0)}});
  }

  TempDir dir_;
  std::unique_ptr<ServerProcess> server_;
  std::unique_ptr<HttpClient> client_;
  std::unique_ptr<HttpClient> console_;
};

TEST_P(ReviewTest, EachTriggerSendsAPayoutToReviewAndTheSummarySaysWhich) {
  const Player solo = login("HILO", "solo", "203.0.113.1");
  const Player firstAtAddress = login("HILO", "farm-1", "203.0.113.2");
  const Player secondAtAddress = login("HILO", "farm-2", "203.0.113.2");
  const Player firstOnDevice = login("HILO", "one phone", "203.0.113.3");
  const Player secondOnDevice = login("HILO2", "one phone", "203.0.113.4");
  const Player fast = login("HILO", "fast", "203.0.113.5");
  // Two hours on, every account but the next is past the review age.
  admin("/admin/v1/test/clock", {{"shift_seconds", 7200}});
  const Player young = login("HILO", "young", "203.0.113.6");
  // Two hours of the fastest honest play earn 400 + 2 * 11100 coins.
  ASSERT_EQ(
      outcome(client_->post("/v1/currency/add", {{"code", "CO"}, {"amount", 30000}}, fast.token)),
      "200");

  struct Case {
    std::string name;
    const Player& player;
    std::string status;
    json reasons;
  };
  const Case cases[] = {
      {"none", solo, "pending", json::array()},
      // The first of a pair asks while the other has not: nothing is shared with a requester.
      {"first at an address", firstAtAddress, "pending", json::array()},
      {"first on a device", firstOnDevice, "pending", json::array()},
      {"shared address", secondAtAddress, "review", {"shared_address"}},
      {"shared device", secondOnDevice, "review", {"shared_device"}},
      {"young account", young, "review", {"young_account"}},
      {"faster than honest", fast, "review", {"faster_than_honest"}},
  };
  for (const auto& c : cases) {
    const json view = payout(c.player);
    EXPECT_EQ(view["status"], c.status) << c.name << ": " << view.dump();
    EXPECT_EQ(view["summary"]["review_reasons"], c.reasons) << c.name << ": " << view.dump();
  }
  const json shared = admin("/admin/v1/payouts", {{"player_id", secondAtAddress.id}})["payouts"];
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(shared[0]["summary"]["payout_requesters_sharing_address"],
            json::array({firstAtAddress.id}));
  EXPECT_EQ(shared[0]["summary"]["young_account"], false);
  // The first's summary, as of its own request, still says nothing sent it to review.
  const json first = admin("/admin/v1/payouts", {{"player_id", firstAtAddress.id}})["payouts"];
  EXPECT_EQ(first[0]["summary"]["review_reasons"], json::array());
  EXPECT_EQ(first[0]["summary"]["players_sharing_address"], json::array({secondAtAddress.id}));
}

INSTANTIATE_TEST_SUITE_P(Storage, ReviewTest, ::testing::ValuesIn(kServerKinds),
                         [](const ::testing::TestParamInfo<std::string>& kind) {
                           return kind.param;
                         });

}  // namespace
}  // namespace hilo::server::test
