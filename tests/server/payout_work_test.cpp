// The operator's day of payouts against a real server: several payouts approved or marked paid
// in one step, each moved once and audited once, a payout another operator decided meanwhile
// reported as it stands rather than moved again (also when two consoles decide the same rows
// at once); and players found by e-mail address, device id or player id.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <thread>

#include "tests/server/support/console_client.h"
#include "tests/server/support/protocol_client.h"
#include "tests/server/support/shared_servers.h"

namespace hilo::server::test {
namespace {

using nlohmann::json;

// A server of the test's own over a fresh store of its kind, and a client on each listener.
class PayoutWorkTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    db_ = freshDatabase(GetParam(), dir_);
    if (db_.empty()) GTEST_SKIP() << "PostgreSQL is not available";
    server_.emplace(db_, sharedConfig());
    game_.emplace(server_->port());
    operator_.emplace(server_->consolePort());
  }

  TempDir dir_;
  std::string db_;
  std::optional<ServerProcess> server_;
  std::optional<HttpClient> game_;
  std::optional<HttpClient> operator_;
};

// `count` payouts of one player, all held in review by a refused form before them.
std::vector<std::int64_t> payoutsInReview(HttpClient& client, HttpClient& operatorClient,
                                          const Player& p, int count) {
  EXPECT_EQ(outcome(operatorClient.post(
                "/admin/v1/grant", {{"player_id", p.id}, {"code", "CO"}, {"balance", 4500 * count}},
                kTestAdminToken)),
            "200");
  const auto form = [&](const std::string& amount) {
    return client.request("POST", "/PaypalPayout.php",
                          "PlayfabIdValue=" + p.id + "&DollarAmountValue=" + amount, p.token,
                          "application/x-www-form-urlencoded");
  };
  std::vector<std::int64_t> ids;
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(outcome(client.post(
                  "/v1/purchase",
                  {{"item_id", "1 USD For Tier 4 Countries"}, {"price", 4500}, {"currency", "CO"}},
                  p.token)),
              "200");
    if (i == 0) {
      EXPECT_EQ(outcome(form("5")), "409 PayoutDoesNotMatchPurchase");
    }
    auto sent = form("1");
    EXPECT_EQ(outcome(sent), "200") << sent.body;
    ids.push_back(sent.json.value("payout_id", std::int64_t{0}));
  }
  return ids;
}

// Each row of a decision, by payout id: "moved", "already STATUS by WHO" or "ERROR STATUS".
std::map<std::int64_t, std::string> rowsOf(const Reply& r) {
  std::map<std::int64_t, std::string> out;
  for (const auto& row : r.json["payouts"]) {
    const std::string status = row["status"].is_null() ? "none" : row["status"].get<std::string>();
    out[row["payout_id"].get<std::int64_t>()] =
        row["moved"].get<bool>() ? "moved"
        : row["error"].is_null()
            ? "already " + status + " by " + row["decided_by"].get<std::string>()
            : row["error"].get<std::string>() + " " + status;
  }
  return out;
}

TEST_P(PayoutWorkTest, SeveralPayoutsMoveOnceEachAndADecisionTakenMeanwhileIsReported) {
  ServerProcess& server = *server_;
  HttpClient& client = *game_;
  HttpClient& operatorClient = *operator_;
  const Player p = loginDevice(client, "decided");
  const auto ids = payoutsInReview(client, operatorClient, p, 26);
  ASSERT_EQ(ids.size(), 26u);
  ConsoleClient console(server.consolePort(), kTestAdminToken);
  ASSERT_TRUE(console.ok());
  const auto decide = [&](const std::vector<std::int64_t>& which, const std::string& status) {
    return console.post("/admin/v1/payouts/decide", {{"ids", which}, {"status", status}});
  };

  // Another operator approves one and rejects another after this one saw them in review.
  const auto byToken = [&](const std::string& path, std::int64_t id) {
    return outcome(operatorClient.post(path, {{"id", id}}, kTestAdminToken));
  };
  ASSERT_EQ(byToken("/admin/v1/payouts/approve", ids[1]), "200");
  ASSERT_EQ(byToken("/admin/v1/payouts/reject", ids[2]), "200");
  const std::int64_t none = ids.back() + 1000;
  auto approved = decide({ids[0], ids[1], ids[2], ids[3], none}, "pending");
  ASSERT_EQ(approved.status, 200) << approved.body;
  const auto tag = [&](std::int64_t id) { return std::to_string(id); };
  EXPECT_EQ(rowsOf(approved),
            (std::map<std::int64_t, std::string>{{ids[0], "moved"},
                                                 {ids[1], "already pending by admin_token"},
                                                 {ids[2], "PayoutIsFinal rejected"},
                                                 {ids[3], "moved"},
                                                 {none, "NotFound none"}}))
      << approved.body;
  // Marked paid: from pending only; one still in review was never approved.
  auto paid = decide({ids[0], ids[1], ids[3], ids[4]}, "paid");
  ASSERT_EQ(paid.status, 200) << paid.body;
  const auto rows = rowsOf(paid);
  EXPECT_EQ(rows.at(ids[0]), "moved");
  EXPECT_EQ(rows.at(ids[1]), "moved");
  EXPECT_EQ(rows.at(ids[3]), "moved");
  EXPECT_EQ(rows.at(ids[4]), "PayoutNotApproved review");
  EXPECT_EQ(decide({ids[0]}, "paid").json["payouts"][0]["error"], "PayoutIsFinal");

  // Two consoles approve the same twenty at once: each moves once, by one of them.
  const std::vector<std::int64_t> shared(ids.begin() + 5, ids.begin() + 25);
  ConsoleClient other(server.consolePort(), kTestAdminToken);
  ASSERT_TRUE(other.ok());
  Reply first, second;
  std::thread a([&] { first = decide(shared, "pending"); });
  std::thread b([&] {
    second = other.post("/admin/v1/payouts/decide", {{"ids", shared}, {"status", "pending"}});
  });
  a.join();
  b.join();
  ASSERT_EQ(first.status, 200) << first.body;
  ASSERT_EQ(second.status, 200) << second.body;
  const auto one = rowsOf(first), two = rowsOf(second);
  for (const std::int64_t id : shared)
    EXPECT_EQ((one.at(id) == "moved") + (two.at(id) == "moved"), 1)
        << tag(id) << ": " << one.at(id) << " / " << two.at(id);

  // The trail: one approve of each payout moved, one mark_paid of each paid, none of the rest.
  auto trail = operatorClient.get("/admin/v1/audit?limit=1000", kTestAdminToken);
  ASSERT_EQ(trail.status, 200);
  std::map<std::string, int> approves, marks;
  for (const auto& e : trail.json["audit"]) {
    if (e["action"] == "approve") ++approves[e["target"].get<std::string>()];
    if (e["action"] == "mark_paid") ++marks[e["target"].get<std::string>()];
  }
  std::map<std::string, int> wantApproves = {{tag(ids[0]), 1}, {tag(ids[1]), 1}, {tag(ids[3]), 1}};
  for (const std::int64_t id : shared) wantApproves[tag(id)] = 1;
  EXPECT_EQ(approves, wantApproves);
  EXPECT_EQ(marks,
            (std::map<std::string, int>{{tag(ids[0]), 1}, {tag(ids[1]), 1}, {tag(ids[3]), 1}}));

  // What a decision refuses whole, changing nothing.
  for (const json& body :
       {json{{"ids", json::array()}, {"status", "pending"}},
        json{{"ids", {ids[25], ids[25]}}, {"status", "pending"}},
        json{{"ids", std::vector<std::int64_t>(101, ids[25])}, {"status", "paid"}},
        json{{"ids", {ids[25]}}, {"status", "rejected"}},
        json{{"ids", "1,2"}, {"status", "pending"}}, json{{"ids", {ids[25]}}}})
    EXPECT_EQ(outcome(console.post("/admin/v1/payouts/decide", body)), "400 InvalidRequest")
        << body.dump();
  auto last = operatorClient.post("/admin/v1/payouts/summary", {{"id", ids[25]}}, kTestAdminToken);
  EXPECT_EQ(last.json["status"], "review") << last.body;
}

TEST_P(PayoutWorkTest, APlayerIsFoundByEmailDeviceIdOrPlayerId) {
  HttpClient& client = *game_;
  HttpClient& operatorClient = *operator_;
  const Player device = loginDevice(client, "phone-7f3a");
  auto reg = client.post("/v1/register", {{"title", "HILO"},
                                          {"display_name", "Found"},
                                          {"email", "Found.Me@example.com"},
                                          {"password", "secret12"},
                                          {"require_both_username_and_email", false}});
  ASSERT_EQ(reg.status, 200) << reg.body;
  const std::string emailPlayer = reg.json["player_id"];
  const auto found = [&](const std::string& text) {
    auto r = operatorClient.post("/admin/v1/players/find", {{"text", text}}, kTestAdminToken);
    if (r.status != 200) return outcome(r);
    std::string ids;
    for (const auto& p : r.json["players"])
      ids += (ids.empty() ? "" : " ") + p["player_id"].get<std::string>();
    return ids;
  };
  struct Case {
    std::string text, want;
  };
  for (const Case& c :
       {Case{"found.me@EXAMPLE.com", emailPlayer}, Case{"phone-7f3a", device.id},
        Case{device.id, device.id}, Case{emailPlayer, emailPlayer}, Case{"nobody@example.com", ""},
        Case{"phone-7f3", ""}, Case{"", "400 InvalidRequest"},
        Case{std::string(257, 'x'), "400 InvalidRequest"}})
    EXPECT_EQ(found(c.text), c.want) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Kinds, PayoutWorkTest, ::testing::ValuesIn(kServerKinds),
                         [](const ::testing::TestParamInfo<std::string>& kind) {
                           return kind.param;
                         });

}  // namespace
}  // namespace hilo::server::test
