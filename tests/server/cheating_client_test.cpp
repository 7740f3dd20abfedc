// A modified client against a real hilo-server with the earning rules on (its default): what
// it credits itself past the game's rules is refused, changes nothing and is recorded.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/server/support/protocol_client.h"
#include "tests/server/support/shared_servers.h"

namespace hilo::server::test {
namespace {

using nlohmann::json;

// Runs one player against a server process that SetUp starts on a fresh database, once for each
// storage kind. The player's calls go to the game port through client_ with its login token, and
// what the server recorded is read back on the console port with the admin token. The test is one
// long sequence: the balances, the refusal count and the signal order checked late all follow from
// the calls before them, so a call added or moved in the middle changes the expected numbers.
class CheatingClient : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    // An empty name means this storage kind can't run here. Skipping in SetUp also skips the test
    // body, which would otherwise use the null server_ and client_.
    const std::string db = freshDatabase(GetParam(), dir_);
    if (db.empty()) GTEST_SKIP() << "PostgreSQL is not available";
    server_ = std::make_unique<ServerProcess>(db, testConfig(R"("logins_per_minute": 0)"));
    client_ = std::make_unique<HttpClient>(server_->port());
    me_ = loginDevice(*client_, "cheater");
  }
  // Gives the reply as one string, "200" or a status with its error code such as "403
  // CreditRefused", so a check covers both.
  std::string add(const std::string& code, std::int64_t amount) {
    return outcome(
        client_->post("/v1/currency/add", {{"code", code}, {"amount", amount}}, me_.token));
  }
  json inventory() {
    return client_->post("/v1/inventory", json::object(), me_.token).json["currencies"];
  }
  // The limit has to stay above the refusals the test can cause, at most 2 + 200 + 1 + 1 = 204, or
  // the count compared later would be cut short.
  json signals() {
    return HttpClient(server_->consolePort())
        .post("/admin/v1/signals", {{"player_id", me_.id}, {"limit", 1000}}, kTestAdminToken)
        .json["signals"];
  }
  std::size_t ledgerRows() {
    return HttpClient(server_->consolePort())
        .post("/admin/v1/ledger", {{"player_id", me_.id}}, kTestAdminToken)
        .json["ledger"]
        .size();
  }

  // Members are destroyed in reverse order: the client first, then the server, and the directory
  // that holds the database last.
  TempDir dir_;
  std::unique_ptr<ServerProcess> server_;
  std::unique_ptr<HttpClient> client_;
  Player me_;
};

TEST_P(CheatingClient, CreditsPastTheRulesAreRefusedRecordedAndChangeNothing) {
  // Read before the first credit, so rows that the login itself may have written are part of the
  // baseline.
  const auto rows = ledgerRows();
  EXPECT_EQ(add("CO", 2000000000), "403 CreditRefused");
  EXPECT_EQ(inventory()["CO"], 0);
  EXPECT_EQ(ledgerRows(), rows);
  EXPECT_EQ(add("ST", 16), "403 CreditRefused");
  EXPECT_EQ(inventory()["ST"], 10);

  // Take most of a new account's start, then send 200 won rounds back to back.
  ASSERT_EQ(add("CO", 255), "200");
  // The clock starts after the 255 were credited. The bound below adds a second to the measured
  // time and one more credit to make up for that and for rounding.
  const auto start = std::chrono::steady_clock::now();
  int accepted = 0;
  for (int i = 0; i < 200; ++i) accepted += add("CO", 1) == "200";
  // At 11100 an hour a second earns about 3.08. A loop of 2 seconds may thus have at most 145 +
  // int(3.08 * 3) + 1 = 145 + 9 + 1 = 155 credits accepted.
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // What is left of the start (145) and what the fastest play earns meanwhile (11100 an hour).
  EXPECT_LE(accepted, 145 + static_cast<int>(11100.0 / 3600 * (seconds + 1)) + 1);
  // On a run of about 17 seconds the bound above reaches 200 and would no longer demand a refusal,
  // so this asks for at least one by itself.
  EXPECT_LT(accepted, 200);
  EXPECT_EQ(inventory()["CO"], 255 + accepted);

  // Timed claims count on the server too: the four a new player has and the four again at the
  // next midnight, then none.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(add("NU", 1), "200") << i;
  // The ninth claim, one past the two sets of four. It adds one refusal to the total below.
  EXPECT_EQ(add("NU", 1), "403 CreditRefused");
  // The tier is decided once (this server's geolocation answers US: tier 1).
  EXPECT_EQ(add("CT", 1), "200");
  // Even the same tier again is refused, which is the last refusal of the sequence.
  EXPECT_EQ(add("CT", 1), "403 CreditRefused");
  // Spending is never refused.
  EXPECT_EQ(outcome(client_->post("/v1/currency/subtract", {{"code", "CO"}, {"amount", 5000}},
                                  me_.token)),
            "200");

  // The debit above asks for 5000 while the player holds at most 255 + 199 = 454, yet it answers
  // 200 and has no part in the refusals counted here.
  const json kept = signals();
  // The two oversized credits, the refused part of the 200 rounds, the ninth NU and the second CT.
  // With 150 accepted that is 2 + 50 + 1 + 1 = 54.
  const int refused = 2 + (200 - accepted) + 1 + 1;
  // Fatal on a mismatch, because the fixed positions read below, up to kept[2], need that many
  // entries.
  ASSERT_EQ(static_cast<int>(kept.size()), refused);
  // Signals come oldest first, and each of these holds the route, the code and the amount as the
  // client sent them.
  EXPECT_EQ(kept[0]["call"], "currency/add CO 2000000000");
  EXPECT_EQ(kept[0]["player_id"], me_.id);
  EXPECT_EQ(kept[1]["call"], "currency/add ST 16");
  EXPECT_EQ(kept.back()["call"], "currency/add CT 1");
  // The cheater's payout waits for the operator's review.
  ASSERT_EQ(outcome(HttpClient(server_->consolePort())
                        .post("/admin/v1/grant",
                              {{"player_id", me_.id}, {"code", "CO"}, {"balance", 2500}},
                              kTestAdminToken)),
            "200");
  // The purchase has to come before the payout form, which is matched against it. The grant above
  // gives the player enough for the price of 2000.
  ASSERT_EQ(outcome(client_->post(
                "/v1/purchase",
                {{"item_id", "1 USD For Tier 1 Countries"}, {"price", 2000}, {"currency", "CO"}},
                me_.token)),
            "200");
  ASSERT_EQ(outcome(client_->request("POST", "/PaypalPayout.php",
                                     "PlayfabIdValue=" + me_.id + "&DollarAmountValue=1", me_.token,
                                     "application/x-www-form-urlencoded")),
            "200");
  // This lists payouts of all players by status. The database is fresh, so the cheater's is the
  // one entry expected.
  const auto review = HttpClient(server_->consolePort())
                          .post("/admin/v1/payouts", {{"status", "review"}}, kTestAdminToken)
                          .json["payouts"];
  ASSERT_EQ(review.size(), 1u);
  EXPECT_EQ(review[0]["player_id"], me_.id);
  EXPECT_EQ(review[0]["tier"], 1);
  EXPECT_EQ(review[0]["price"], 2000);
  // Its summary tells the operator why: the refused calls, and who else plays from here.
  const Player neighbour = loginDevice(*client_, "neighbour");
  // Asked for after the neighbour's login, so that the neighbour can appear in it.
  const auto summary =
      HttpClient(server_->consolePort())
          .post("/admin/v1/payouts/summary", {{"id", review[0]["payout_id"]}}, kTestAdminToken)
          .json;
  EXPECT_EQ(summary["payout_id"], review[0]["payout_id"]);
  EXPECT_EQ(summary["status"], "review");
  const json& s = summary["summary"];
  EXPECT_EQ(s["refused_calls"], refused);
  // Only credits the game accepted count here: neither the operator's grant of 2500 nor the debits
  // change the figure.
  EXPECT_EQ(s["coins_earned"], 255 + accepted);
  EXPECT_EQ(s["ceiling_per_hour"], 11100);
  // Refused credits were never added to the balance, so the many attempts alone don't mark the
  // player as too fast.
  EXPECT_FALSE(s["faster_than_honest"].get<bool>());
  EXPECT_LT(s["account_age_seconds"].get<int>(), 600);
  // Both players log in through the same client and so from one address, but under different
  // device names. The player's own id is not in its list.
  EXPECT_EQ(s["players_sharing_address"], json::array({neighbour.id}));
  EXPECT_EQ(s["players_sharing_device"], json::array());
  // This listing was fetched before the neighbour logged in, so the check keeps to a figure that
  // the login doesn't change.
  EXPECT_EQ(review[0]["summary"]["refused_calls"], refused);
  // Listings are paged.
  auto page =
      HttpClient(server_->consolePort())
          .post("/admin/v1/signals", {{"player_id", me_.id}, {"limit", 2}}, kTestAdminToken);
  ASSERT_EQ(page.json["signals"].size(), 2u);
  auto next =
      HttpClient(server_->consolePort())
          .post("/admin/v1/signals",
                {{"player_id", me_.id}, {"limit", 2}, {"after", page.json["signals"][1]["id"]}},
                kTestAdminToken);
  // "after" is exclusive: given the id of the second signal, the next page starts with the third,
  // kept[2].
  EXPECT_EQ(next.json["signals"][0]["id"], kept[2]["id"]);
}

// A server whose geolocation table puts loopback in Algeria (tier 4), 203.0.113.0/24 in Germany
// (tier 2) and 198.51.100.0/24 in the United States (tier 1), behind a proxy at 127.0.0.1.
class TierTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    const std::string db = freshDatabase(GetParam(), dir_);
    if (db.empty()) GTEST_SKIP() << "PostgreSQL is not available";
    server_ = std::make_unique<ServerProcess>(
        db, testConfig(R"("logins_per_minute": 0, "trusted_proxies": ["127.0.0.1"],
          "geo": {"default": {"country": "Algeria", "countryCode": "DZ"}, "ranges": [
            {"cidr": "203.0.113.0/24", "country": "Germany", "countryCode": "DE"},
            {"cidr": "198.51.100.0/24", "country": "United States", "countryCode": "US"}]})"));
    client_ = std::make_unique<HttpClient>(server_->port());
  }
  // One balance change as the proxy sends it when `forwardedFor` is set.
  std::string change(const Player& p, const std::string& op, const std::string& code,
                     std::int64_t amount, const std::string& forwardedFor = "") {
    const std::string body = json{{"code", code}, {"amount", amount}}.dump();
    // The request is written by hand to control the forwarding header, which is left out entirely
    // when `forwardedFor` is empty. Content-Length must match the body's bytes.
    return outcome(client_->raw(
        "POST /v1/currency/" + op + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + p.token +
        "\r\n" + (forwardedFor.empty() ? "" : "X-Forwarded-For: " + forwardedFor + "\r\n") +
        "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\n\r\n" + body));
  }
  json admin(const std::string& path, const json& body) {
    return HttpClient(server_->consolePort()).post(path, body, kTestAdminToken).json;
  }

  TempDir dir_;
  std::unique_ptr<ServerProcess> server_;
  std::unique_ptr<HttpClient> client_;
};

TEST_P(TierTest, OnlyTheTierOfTheCallersAddressIsCreditedAndNeverDebited) {
  struct Step {
    std::string op;
    std::int64_t amount;
    std::string forwardedFor, outcome;
  };
  struct Case {
    std::string name;
    std::vector<Step> steps;
    int tier;            // CT at the end
    std::string signal;  // the last refusal's reason holds this ("": none)
  };
  // The left address lies in the tier 1 range. Were it used in place of the last one, the credit
  // of 1 would pass and the credit of 2 would be refused, the reverse of what the case expects.
  const std::string via = "198.51.100.9, 203.0.113.7";  // the proxy saw 203.0.113.7
  // The amount of a CT credit is the tier itself, so a CT balance of 4 means tier 4.
  const std::vector<Case> cases = {
      {"right tier", {{"add", 4, "", "200"}}, 4, ""},
      {"wrong tier", {{"add", 1, "", "403 CreditRefused"}}, 0, "in tier 4 (country DZ), not 1"},
      {"behind the proxy", {{"add", 2, "203.0.113.7", "200"}}, 2, ""},
      {"what the client put before the proxy's hop",
       {{"add", 1, via, "403 CreditRefused"}, {"add", 2, via, "200"}},
       2,
       "in tier 2 (country DE), not 1"},
      {"a debit of CT",
       {{"add", 4, "", "200"}, {"subtract", 4, "", "403 CreditRefused"}},
       4,
       "the game debits no CT"},
      {"a second CT credit",
       {{"add", 4, "", "200"}, {"add", 4, "", "403 CreditRefused"}},
       4,
       "past what the game could have earned"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A new device name makes a new player for each case, since an accepted CT credit can't be
    // repeated or taken back.
    const Player p = loginDevice(*client_, "tier-" + std::to_string(n++));
    for (const auto& s : c.steps)
      EXPECT_EQ(change(p, s.op, "CT", s.amount, s.forwardedFor), s.outcome)
          << c.name << ": " << s.op << " " << s.amount;
    const json balances = admin("/admin/v1/balances", {{"player_id", p.id}});
    EXPECT_EQ(balances["currencies"]["CT"], c.tier) << c.name;
    const json signals = admin("/admin/v1/signals", {{"player_id", p.id}})["signals"];
    if (c.signal.empty()) {
      EXPECT_TRUE(signals.empty()) << c.name << ": " << signals.dump();
    } else {
      // Fatal, because back() on an empty array is undefined. It ends the whole test and not just
      // this case.
      ASSERT_FALSE(signals.empty()) << c.name;
      EXPECT_NE(signals.back()["reason"].get<std::string>().find(c.signal), std::string::npos)
          << c.name << ": " << signals.back().dump();
    }
  }
  // Counts that gate a credit never fall either; what the game does debit still can.
  const Player p = loginDevice(*client_, "tier-debits");
  // A CT, SO, AO or NU count that could be lowered would make room for a credit that was already
  // used up.
  for (const char* code : {"SO", "AO", "NU"})
    EXPECT_EQ(change(p, "subtract", code, 1), "403 CreditRefused") << code;
  for (const char* code : {"CO", "ST", "CP", "RP"})
    EXPECT_EQ(change(p, "subtract", code, 1), "200") << code;
}

TEST_P(TierTest, ATierFourPlayerCannotObtainATierOnePayout) {
  const Player p = loginDevice(*client_, "tier-four");
  EXPECT_EQ(change(p, "add", "CT", 1), "403 CreditRefused");
  EXPECT_EQ(change(p, "add", "CT", 4), "200");
  // If this debit passed, the player could bring CT back to 0 and try for another tier.
  EXPECT_EQ(change(p, "subtract", "CT", 4), "403 CreditRefused");
  ASSERT_EQ(
      outcome(HttpClient(server_->consolePort())
                  .post("/admin/v1/grant", {{"player_id", p.id}, {"code", "CO"}, {"balance", 2000}},
                        kTestAdminToken)),
      "200");
  // The catalog still sells the tier-1 item, but no payout is made of it.
  ASSERT_EQ(outcome(client_->post(
                "/v1/purchase",
                {{"item_id", "1 USD For Tier 1 Countries"}, {"price", 2000}, {"currency", "CO"}},
                p.token)),
            "200");
  const Reply form = client_->request("POST", "/PaypalPayout.php",
                                      "PlayfabIdValue=" + p.id + "&DollarAmountValue=1", p.token,
                                      "application/x-www-form-urlencoded");
  EXPECT_EQ(outcome(form), "409 PayoutDoesNotMatchPurchase") << form.body;
  EXPECT_TRUE(admin("/admin/v1/payouts", {{"player_id", p.id}})["payouts"].empty());

  // The operator may move the tier; the player may not.
  EXPECT_EQ(outcome(HttpClient(server_->consolePort())
                        .post("/admin/v1/players/tier", {{"player_id", p.id}, {"tier", 5}},
                              kTestAdminToken)),
            "400 InvalidRequest");
  // Tier 5 above was turned down as invalid, while 1 is accepted although the player's address is
  // still in a tier 4 country.
  EXPECT_EQ(outcome(HttpClient(server_->consolePort())
                        .post("/admin/v1/players/tier", {{"player_id", p.id}, {"tier", 1}},
                              kTestAdminToken)),
            "200");
  // The operator's call replaces the balance: adding 1 to the earlier 4 would give 5.
  EXPECT_EQ(admin("/admin/v1/balances", {{"player_id", p.id}})["currencies"]["CT"], 1);
  // The same form as the one answered with 409, with no new purchase in between: the refusal left
  // the purchase unspent, and only the tier has changed.
  EXPECT_EQ(outcome(client_->request("POST", "/PaypalPayout.php",
                                     "PlayfabIdValue=" + p.id + "&DollarAmountValue=1", p.token,
                                     "application/x-www-form-urlencoded")),
            "200");
}

// The storage kind becomes the suffix of the test's name, so each kind has to be unique and made
// of letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Storage, TierTest, ::testing::ValuesIn(kServerKinds),
                         [](const ::testing::TestParamInfo<std::string>& kind) {
                           return kind.param;
                         });

INSTANTIATE_TEST_SUITE_P(Storage, CheatingClient, ::testing::ValuesIn(kServerKinds),
                         [](const ::testing::TestParamInfo<std::string>& kind) {
                           return kind.param;
                         });

}  // namespace
}  // namespace hilo::server::test
