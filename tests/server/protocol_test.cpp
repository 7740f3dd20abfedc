// Every operation and every error of the protocol against a real hilo-server process,
// once over SQLite and once over PostgreSQL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <thread>

#include "tests/server/support/protocol_client.h"
#include "tests/server/support/shared_servers.h"

namespace hilo::server::test {
namespace {

using nlohmann::json;

// Drives a running server over HTTP and compares most replies as one short string, the status plus
// an error name, such as "409 WrongPrice". For each storage kind SetUp borrows a shared server and
// opens one client to the players' port and one to the operator console's. Tests log in fresh
// players, act with their tokens and read the effects back through inventory or admin calls. Data
// left by one test stays visible to the next, so names must be unique and listings narrowed to the
// test's own player. The login limit test runs its own server, because it uses up the login
// allowance.
class ProtocolTest : public ::testing::TestWithParam<std::string> {
 protected:
  // GTEST_SKIP returns from SetUp at once and keeps the test body from running, so no test meets
  // the null server_ or the clients that were not yet made.
  void SetUp() override {
    server_ = sharedServer(GetParam());
    if (server_ == nullptr) GTEST_SKIP() << "PostgreSQL is not available";
    client_ = std::make_unique<HttpClient>(server_->port());
    console_ = std::make_unique<HttpClient>(server_->consolePort());
  }
  // A unique name per test and kind, so tests sharing a server never meet.
  std::string unique(const std::string& base) {
    // For a parameterized test, name() also carries the storage kind after a slash, so the first
    // unique("d") in DeviceLogin gives "d-DeviceLogin/", the kind, then "-1". The counter starts
    // again at 0 for each test, because gtest builds a new fixture object every time; the test
    // name is what keeps two tests apart.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return base + "-" + info->name() + "-" + std::to_string(++counter_);
  }
  // Reduces the reply to its outcome string, for checks that need no body. Tests that read fields
  // call client_->post directly and keep the Reply.
  std::string post(const std::string& path, const json& body, const std::string& token = "") {
    return outcome(client_->post(path, body, token));
  }
  // Uses a new device name on each call, so calling it twice in a test gives two separate players
  // with separate balances.
  Player player() { return loginDevice(*client_, unique("device")); }
  // Goes through console_, not client_, since the admin paths are called on the other port. It
  // returns the whole Reply, so callers wrap it in outcome() or read its json.
  Reply admin(const std::string& path, const json& body,
              const std::string& token = kTestAdminToken) {
    return console_->post(path, body, token);
  }

  // Borrowed from sharedServer and not deleted here; other tests of the same kind use the same
  // process.
  ServerProcess* server_ = nullptr;
  std::unique_ptr<HttpClient> client_;
  std::unique_ptr<HttpClient> console_;  // the operator console's listener
  int counter_ = 0;
};

TEST_P(ProtocolTest, DeviceLogin) {
  const std::string device = unique("d");
  // With create false an unknown device is refused. Neither this call nor the wrong title below
  // may leave an account behind, or "created" would be false in the first real login.
  EXPECT_EQ(post("/v1/login/device", {{"title", "HILO"}, {"device_id", device}, {"create", false}}),
            "404 AccountNotFound");
  EXPECT_EQ(post("/v1/login/device", {{"title", "NOPE"}, {"device_id", device}, {"create", true}}),
            "400 InvalidTitle");
  EXPECT_EQ(post("/v1/login/device", {{"title", "HILO"}, {"create", true}}), "400 InvalidRequest");
  auto first = client_->post("/v1/login/device",
                             {{"title", "HILO"}, {"device_id", device}, {"create", true}});
  ASSERT_EQ(outcome(first), "200");
  EXPECT_TRUE(first.json["created"].get<bool>());
  // regex_match must cover the whole string, so this pins the id to exactly 16 uppercase hex
  // digits.
  EXPECT_TRUE(
      std::regex_match(first.json["player_id"].get<std::string>(), std::regex("[0-9A-F]{16}")));
  // The same device with create false now succeeds, which shows that the flag only matters while
  // the account is missing.
  auto again = client_->post("/v1/login/device",
                             {{"title", "HILO"}, {"device_id", device}, {"create", false}});
  EXPECT_FALSE(again.json["created"].get<bool>());
  EXPECT_EQ(again.json["player_id"], first.json["player_id"]);
}

TEST_P(ProtocolTest, RegisterAndEmailLogin) {
  const std::string email = unique("Mixed.Case") + "@Example.com";
  const json reg = {{"title", "HILO"},
                    {"display_name", "Ann"},
                    {"email", email},
                    {"password", "secret1"},
                    {"require_both_username_and_email", false}};
  auto made = client_->post("/v1/register", reg);
  ASSERT_EQ(outcome(made), "200");
  EXPECT_EQ(post("/v1/register", reg), "409 EmailAddressNotAvailable");
  json lower = reg;
  // A lambda called on the spot builds the lower-case address. The cast to unsigned char is needed
  // because std::tolower has undefined behaviour for negative char values.
  lower["email"] = [&] {
    std::string s = email;
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }();
  // Differs from the registered address only in letter case, and must still count as taken.
  EXPECT_EQ(post("/v1/register", lower), "409 EmailAddressNotAvailable");
  EXPECT_EQ(post("/v1/login/email", {{"title", "HILO"}, {"email", email}, {"password", "nope!!"}}),
            "401 InvalidCredentials");
  // The leading "x" makes an address nobody registered. An unknown account answers 404, while a
  // wrong password for a known one answers 401.
  EXPECT_EQ(post("/v1/login/email", {{"title", "HILO"},
                                     {"email", "x" + lower["email"].get<std::string>()},
                                     {"password", "secret1"}}),
            "404 AccountNotFound");
  EXPECT_EQ(post("/v1/login/email", {{"title", "NOPE"}, {"email", email}, {"password", "secret1"}}),
            "400 InvalidTitle");
  auto login = client_->post(
      "/v1/login/email", {{"title", "HILO"}, {"email", lower["email"]}, {"password", "secret1"}});
  ASSERT_EQ(outcome(login), "200");
  EXPECT_EQ(login.json["player_id"], made.json["player_id"]);
  auto info =
      client_->post("/v1/player-info",
                    {{"player_id", made.json["player_id"]}, {"profile", true}, {"account", true}},
                    login.json["session"]);
  // Registered in mixed case but reported in lower case: the server hands back the normalized
  // address, not the one typed.
  EXPECT_EQ(info.json["account"]["email"], lower["email"]);
  EXPECT_EQ(info.json["profile"]["display_name"], "Ann");
}

TEST_P(ProtocolTest, PlayerInfoAndInventory) {
  const Player p = player();
  auto all = client_->post(
      "/v1/player-info",
      {{"player_id", p.id}, {"profile", true}, {"account", true}, {"currencies", true}}, p.token);
  ASSERT_EQ(outcome(all), "200");
  EXPECT_EQ(all.json["profile"]["player_id"], p.id);
  EXPECT_TRUE(std::regex_match(all.json["account"]["created"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
  // A new player already has an entry for all eight currencies, and starts with 10 ST.
  // AddAndSubtract relies on that start when it takes 1 and expects 9.
  EXPECT_EQ(all.json["currencies"].size(), 8u);
  EXPECT_EQ(all.json["currencies"]["ST"], 10);
  // Sections are chosen by flags. One that was not asked for must be absent from the reply, not
  // present and empty.
  auto some =
      client_->post("/v1/player-info", {{"player_id", p.id}, {"currencies", true}}, p.token);
  EXPECT_FALSE(some.json.contains("profile"));
  EXPECT_FALSE(some.json.contains("account"));
  auto inv = client_->post("/v1/inventory", json::object(), p.token);
  ASSERT_EQ(outcome(inv), "200");
  for (const char* code : {"CO", "ST", "CP", "RP", "SO", "AO", "NU", "CT"})
    EXPECT_TRUE(inv.json["currencies"].contains(code)) << code;
}

TEST_P(ProtocolTest, ATokenIsNeededAndReachesOnlyItsOwnPlayer) {
  const Player a = player();
  const Player b = player();
  const json add = {{"code", "CO"}, {"amount", 5}};
  // Three ways to lack a session: no token, a short made-up one, and a 64-character one that no
  // login returned. All must give the same answer, so the reply does not tell them apart.
  EXPECT_EQ(post("/v1/currency/add", add), "401 NotAuthenticated");
  EXPECT_EQ(post("/v1/currency/add", add, "0000"), "401 NotAuthenticated");
  EXPECT_EQ(post("/v1/currency/add", add, std::string(64, 'a')), "401 NotAuthenticated");
  EXPECT_EQ(outcome(client_->request("POST", "/v1/inventory", "{}", "", "application/json")),
            "401 NotAuthenticated");
  EXPECT_EQ(post("/v1/inventory", json::object()), "401 NotAuthenticated");
  EXPECT_EQ(post("/v1/purchase", {{"item_id", "x"}, {"price", 1}, {"currency", "CO"}}),
            "401 NotAuthenticated");
  EXPECT_EQ(post("/v1/player-info", {{"player_id", a.id}, {"currencies", true}}),
            "401 NotAuthenticated");
  // Player-info names its player in the body, so a valid token can point at somebody else. That is
  // 403, whereas the call without a session above is 401.
  EXPECT_EQ(post("/v1/player-info", {{"player_id", b.id}, {"currencies", true}}, a.token),
            "403 Forbidden");
  // The one add that counts. The inventories below must show 5 for a and 0 for b, since the
  // currency calls take their player from the token alone.
  EXPECT_EQ(post("/v1/currency/add", add, a.token), "200");
  auto bInv = client_->post("/v1/inventory", json::object(), b.token);
  EXPECT_EQ(bInv.json["currencies"]["CO"], 0);
  auto aInv = client_->post("/v1/inventory", json::object(), a.token);
  EXPECT_EQ(aInv.json["currencies"]["CO"], 5);
}

TEST_P(ProtocolTest, AddAndSubtract) {
  const Player p = player();
  auto add = client_->post("/v1/currency/add", {{"code", "CO"}, {"amount", 30}}, p.token);
  ASSERT_EQ(outcome(add), "200");
  EXPECT_EQ(add.json, (json{{"code", "CO"}, {"balance", 30}}));
  auto sub = client_->post("/v1/currency/subtract", {{"code", "ST"}, {"amount", 1}}, p.token);
  EXPECT_EQ(sub.json, (json{{"code", "ST"}, {"balance", 9}}));
  EXPECT_EQ(post("/v1/currency/add", {{"code", "ZZ"}, {"amount", 1}}, p.token),
            "400 CurrencyNotFound");
  EXPECT_EQ(post("/v1/currency/subtract", {{"code", "ZZ"}, {"amount", 1}}, p.token),
            "400 CurrencyNotFound");
  // The balance is 30 here, and 30 + 2147483647 would pass the signed 32-bit maximum, so the add
  // is refused and the balance stays at 30.
  EXPECT_EQ(post("/v1/currency/add", {{"code", "CO"}, {"amount", 2147483647}}, p.token),
            "409 BalanceOutOfRange");
  // 30 + 2147483617 is exactly 2147483647, the highest balance allowed. It also proves that the
  // refused add changed nothing. One more coin is then out of range, and subtracting the full
  // amount succeeds, leaving 0.
  EXPECT_EQ(post("/v1/currency/add", {{"code", "CO"}, {"amount", 2147483617}}, p.token), "200");
  EXPECT_EQ(post("/v1/currency/add", {{"code", "CO"}, {"amount", 1}}, p.token),
            "409 BalanceOutOfRange");
  EXPECT_EQ(post("/v1/currency/subtract", {{"code", "CO"}, {"amount", 2147483647}}, p.token),
            "200");
}

TEST_P(ProtocolTest, Purchase) {
  const Player p = player();
  const std::string item = "5 USD For Tier 3 Countries";
  const json buy = {{"item_id", item}, {"price", 19000}, {"currency", "CO"}};
  // The player has no CO yet. The same request succeeds further down once 20000 were added, so
  // only the balance stands in its way.
  EXPECT_EQ(post("/v1/purchase", buy, p.token), "409 InsufficientFunds");
  ASSERT_EQ(post("/v1/currency/add", {{"code", "CO"}, {"amount", 20000}}, p.token), "200");
  EXPECT_EQ(post("/v1/purchase", {{"item_id", "6 USD"}, {"price", 1}, {"currency", "CO"}}, p.token),
            "404 ItemNotFound");
  // Price and currency must both equal the catalog's: one coin too few is refused, and so is the
  // right number in another known currency. A currency code that does not exist is a different
  // error, 400 instead of 409.
  EXPECT_EQ(
      post("/v1/purchase", {{"item_id", item}, {"price", 18999}, {"currency", "CO"}}, p.token),
      "409 WrongPrice");
  EXPECT_EQ(
      post("/v1/purchase", {{"item_id", item}, {"price", 19000}, {"currency", "ST"}}, p.token),
      "409 WrongPrice");
  EXPECT_EQ(
      post("/v1/purchase", {{"item_id", item}, {"price", 19000}, {"currency", "QQ"}}, p.token),
      "400 CurrencyNotFound");
  auto ok = client_->post("/v1/purchase", buy, p.token);
  ASSERT_EQ(outcome(ok), "200");
  EXPECT_EQ(ok.json["item_id"], item);
  EXPECT_EQ(ok.json["price"], 19000);
  EXPECT_EQ(ok.json["currency"], "CO");
  // 20000 - 19000 = 1000, so none of the refused attempts above took coins. The repeat below then
  // fails, as 1000 is less than 19000.
  EXPECT_EQ(ok.json["balance"], 1000);
  EXPECT_EQ(ok.json["purchase_id"].get<std::string>().size(), 16u);
  EXPECT_EQ(post("/v1/purchase", buy, p.token), "409 InsufficientFunds");
}

TEST_P(ProtocolTest, PayoutFormsComeOnlyFromTheNamedPlayersSessionForTheRightPurchase) {
  const Player p = player();
  const Player other = player();
  // Payout pages take url-encoded forms instead of JSON, so the content type is given explicitly.
  // The session token still travels apart from the form fields.
  auto form = [&](const std::string& path, const std::string& body, const std::string& token) {
    return outcome(
        client_->request("POST", path, body, token, "application/x-www-form-urlencoded"));
  };
  auto buy = [&](const std::string& item, int price) {
    return post("/v1/purchase", {{"item_id", item}, {"price", price}, {"currency", "CO"}}, p.token);
  };
  const std::string me = "PlayfabIdValue=" + p.id;
  const std::string paypal1 = me + "&DollarAmountValue=1";
  // The CT balance acts as the player's tier: 2 here, which the payout listing later shows as
  // "tier" 2. Purchases of other tiers are still sold; the tier is checked when the payout is
  // asked for.
  ASSERT_EQ(post("/v1/currency/add", {{"code", "CT"}, {"amount", 2}}, p.token), "200");
  // Enough for all three purchases in the table: 2500 + 5500 + 7000 = 15000.
  ASSERT_EQ(
      outcome(admin("/admin/v1/grant", {{"player_id", p.id}, {"code", "CO"}, {"balance", 40000}})),
      "200");
  // One form sent to the server and the outcome expected. A row without buyFirst buys nothing, and
  // its price of 0 is not used.
  struct Case {
    const char* what;
    std::string buyFirst;  // an item bought before the form, at its catalog price
    int price;
    std::string path, body, token, expect;
  };
  const std::string tier2 = "1 USD For Tier 2 Countries";
  // The rows share one player and run in order, each building on the purchases left by earlier
  // ones. The 2500-coin item bought in the "no session" row stays unpaid through the refusals
  // until "the right form" uses it up, which is why the next row finds nothing to pay out. Moving
  // or removing a row changes the answers after it, and also the signals and payouts checked
  // below.
  const Case cases[] = {
      {"no player field", "", 0, "/PaypalPayout.php", "email=a%40b.co", p.token,
       "400 InvalidRequest"},
      {"no amount field", "", 0, "/PaypalPayout.php", me, p.token, "400 InvalidRequest"},
      {"no purchase", "", 0, "/PaypalPayout.php", paypal1, p.token, "409 NoPurchaseToPayOut"},
      {"a broken form", "", 0, "/PaypalPayout.php", paypal1 + "&x=%ZZ", p.token,
       "400 InvalidRequest"},
      // Knowing a player id is not enough to take the player's purchase.
      {"no session", tier2, 2500, "/PaypalPayout.php", paypal1, "", "401 NotAuthenticated"},
      {"another player's session", "", 0, "/PaypalPayout.php", paypal1, other.token,
       "403 Forbidden"},
      {"the game's field renamed", "", 0, "/PaypalPayout.php",
       "player_id=" + p.id + "&DollarAmountValue=1", p.token, "400 InvalidRequest"},
      {"a purchase of another size", "", 0, "/PaypalPayout.php", me + "&DollarAmountValue=5",
       p.token, "409 PayoutDoesNotMatchPurchase"},
      {"dollars on the rupee form", "", 0, "/PaytmPayout.php", me + "&RupeesAmountValue=1", p.token,
       "409 PayoutDoesNotMatchPurchase"},
      {"the right form", "", 0, "/PaypalPayout.php", paypal1 + "&email=a%40b.co&name=A+B", p.token,
       "200"},
      {"twice for one purchase", "", 0, "/PaypalPayout.php", paypal1, p.token,
       "409 NoPurchaseToPayOut"},
      {"a purchase of another tier", "3 USD For Tier 1 Countries", 5500, "/PaytmPayout.php",
       me + "&RupeesAmountValue=150", p.token, "409 PayoutDoesNotMatchPurchase"},
      // The wrong purchase waits for the operator; a right one behind it is paid out.
      {"the right purchase after a wrong one", "3 USD For Tier 2 Countries", 7000,
       "/PaytmPayout.php", me + "&RupeesAmountValue=150&upi=x", p.token, "200"},
  };
  // The purchase uses ASSERT, since going on without it would make the later rows fail for the
  // wrong reason. A wrong form answer only uses EXPECT, so the remaining rows still run.
  for (const auto& c : cases) {
    if (!c.buyFirst.empty()) {
      ASSERT_EQ(buy(c.buyFirst, c.price), "200") << c.what;
    }
    EXPECT_EQ(form(c.path, c.body, c.token), c.expect) << c.what;
  }
  // Every mismatch is kept for the operator, and the player's payouts now wait for review.
  const auto kept = admin("/admin/v1/signals", {{"player_id", p.id}}).json["signals"];
  // Only the three PayoutDoesNotMatchPurchase rows leave a signal; malformed forms, missing
  // sessions and the other player's attempt do not. In rupees 1 does not match the 1 USD item, and
  // 150 fits a 3 USD item but the waiting one was for tier 1 while the player is in tier 2.
  ASSERT_EQ(kept.size(), 3u) << kept.dump();
  EXPECT_EQ(kept[0]["call"], "payout paypal 5");
  EXPECT_EQ(kept[1]["call"], "payout paytm 1");
  EXPECT_EQ(kept[2]["call"], "payout paytm 150");
  const auto listed = admin("/admin/v1/payouts", {{"player_id", p.id}}).json["payouts"];
  // The two rows that answered 200, oldest first. The tier 1 purchase has no payout.
  ASSERT_EQ(listed.size(), 2u) << listed.dump();
  EXPECT_EQ(listed[0]["status"], "review");
  EXPECT_EQ(listed[0]["item_id"], tier2);
  EXPECT_EQ(listed[0]["price"], 2500);
  EXPECT_EQ(listed[0]["currency"], "CO");
  EXPECT_EQ(listed[0]["tier"], 2);
  EXPECT_EQ(listed[0]["fields"]["email"], "a@b.co");
  EXPECT_EQ(listed[0]["fields"]["name"], "A B");
  EXPECT_EQ(listed[1]["status"], "review");
  EXPECT_EQ(listed[1]["item_id"], "3 USD For Tier 2 Countries");
  EXPECT_EQ(listed[1]["provider"], "paytm");
  const json first = {{"payout_id", listed[0]["payout_id"]}, {"status", "paid"}};
  // A payout in "review" cannot be marked paid directly. It has to become "pending" first, after
  // which the very same request succeeds. The payout may be named by "payout_id" or by "id"; both
  // spellings are used here.
  EXPECT_EQ(outcome(admin("/admin/v1/payouts/mark", first)), "409 PayoutNotApproved");
  EXPECT_EQ(outcome(admin("/admin/v1/payouts/mark",
                          {{"id", listed[0]["payout_id"]}, {"status", "pending"}})),
            "200");
  EXPECT_EQ(outcome(admin("/admin/v1/payouts/mark", first)), "200");
  EXPECT_EQ(outcome(admin("/admin/v1/payouts/mark", {{"payout_id", 99999999}, {"status", "paid"}})),
            "404 NotFound");
}

TEST_P(ProtocolTest, PayoutsMoveForwardAndARejectionRefundsOnce) {
  const Player p = player();
  ASSERT_EQ(
      outcome(admin("/admin/v1/grant", {{"player_id", p.id}, {"code", "CO"}, {"balance", 9000}})),
      "200");
  std::vector<std::int64_t> ids;
  // Each round buys and pays out before the next begins, so each payout belongs to its own
  // purchase. 9000 - 2 * 4500 leaves 0 coins, which makes any refund visible as a plain balance.
  // No CT is added, and this player is paid for a tier 4 item.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(post("/v1/purchase",
                   {{"item_id", "1 USD For Tier 4 Countries"}, {"price", 4500}, {"currency", "CO"}},
                   p.token),
              "200");
    auto sent = client_->request("POST", "/PaypalPayout.php",
                                 "PlayfabIdValue=" + p.id + "&DollarAmountValue=1", p.token,
                                 "application/x-www-form-urlencoded");
    ASSERT_EQ(outcome(sent), "200");
    ids.push_back(sent.json["payout_id"].get<std::int64_t>());
  }
  // Asks the server anew on each call, so it shows the balance at that moment.
  auto coins = [&] {
    return admin("/admin/v1/balances", {{"player_id", p.id}}).json["currencies"]["CO"];
  };
  ASSERT_EQ(coins(), 0);
  const auto approved = admin("/admin/v1/payouts/approve", {{"id", ids[0]}});
  EXPECT_EQ(approved.json, (json{{"ok", true}, {"payout_id", ids[0]}, {"status", "pending"}}));
  // Rejections racing each other over several connections refund once.
  std::vector<std::string> answers(6);
  std::vector<std::thread> threads;
  // Each thread writes only its own element of a vector that is not resized, so no lock is needed.
  // The index is captured by value because the loop goes on changing it, and the results are read
  // only after all threads are joined.
  for (std::size_t i = 0; i < answers.size(); ++i)
    threads.emplace_back([&, i] {
      // A client per thread lets the requests overlap; sharing console_ would put all of them
      // through one client object.
      HttpClient own(server_->consolePort(), false);
      answers[i] = outcome(own.post("/admin/v1/payouts/reject", {{"id", ids[0]}}, kTestAdminToken));
    });
  for (auto& t : threads) t.join();
  // Exactly one of the six wins. The other five must see a finished payout, and the balance goes
  // from 0 to 4500, not to a multiple of it.
  EXPECT_EQ(std::count(answers.begin(), answers.end(), "200"), 1);
  EXPECT_EQ(std::count(answers.begin(), answers.end(), "409 PayoutIsFinal"), 5);
  EXPECT_EQ(coins(), 4500);
  const auto again = admin("/admin/v1/payouts/reject", {{"id", ids[0]}});
  EXPECT_EQ(outcome(again), "409 PayoutIsFinal");
  // A paid payout is final: its coins never come back.
  EXPECT_EQ(outcome(admin("/admin/v1/payouts/mark", {{"id", ids[1]}, {"status", "paid"}})), "200");
  // Neither rejecting nor approving can reopen a paid payout. The balance check a few lines down
  // shows that these refusals moved no coins.
  EXPECT_EQ(outcome(admin("/admin/v1/payouts/reject", {{"id", ids[1]}})), "409 PayoutIsFinal");
  EXPECT_EQ(outcome(admin("/admin/v1/payouts/approve", {{"id", ids[1]}})), "409 PayoutIsFinal");
  EXPECT_EQ(outcome(admin("/admin/v1/payouts/reject", {{"id", 99999999}})), "404 NotFound");
  EXPECT_EQ(outcome(admin("/admin/v1/payouts/reject", json::object())), "400 InvalidRequest");
  EXPECT_EQ(coins(), 4500);
  const auto ledger = admin("/admin/v1/ledger", {{"player_id", p.id}}).json["ledger"];
  int refunds = 0;
  // The refund must appear once, for the full price, and its "ref" must be the purchase_id of the
  // rejected payout. That payout is the first in the listing because it is the older one.
  for (const auto& row : ledger)
    if (row["reason"] == "payout_refund") {
      ++refunds;
      EXPECT_EQ(row["delta"], 4500);
      EXPECT_EQ(
          row["ref"],
          admin("/admin/v1/payouts", {{"player_id", p.id}}).json["payouts"][0]["purchase_id"]);
    }
  EXPECT_EQ(refunds, 1);
  // Ledger and payout listings come in pages.
  const auto page = admin("/admin/v1/ledger", {{"player_id", p.id}, {"limit", 2}}).json["ledger"];
  ASSERT_EQ(page.size(), 2u);
  // "after" excludes the row it names: two rows came with the first page, so the rest is the full
  // count minus 2, with no overlap and no gap.
  const auto next = admin("/admin/v1/ledger", {{"player_id", p.id}, {"after", page[1]["id"]}});
  EXPECT_EQ(next.json["ledger"].size(), ledger.size() - 2);
  EXPECT_EQ(outcome(admin("/admin/v1/ledger", {{"player_id", p.id}, {"limit", 1001}})),
            "400 InvalidRequest");
  const auto paid = admin("/admin/v1/payouts", {{"status", "paid"}, {"player_id", p.id}});
  ASSERT_EQ(paid.json["payouts"].size(), 1u);
  EXPECT_EQ(paid.json["payouts"][0]["payout_id"], ids[1]);
  EXPECT_EQ(
      admin("/admin/v1/payouts", {{"player_id", p.id}, {"after", ids[0]}}).json["payouts"].size(),
      1u);
}

TEST_P(ProtocolTest, AnIdempotencyKeyRepeatsTheFirstAnswerAndChangesNothing) {
  const Player p = player();
  const Player q = player();
  // Sends the key along with the request. Passing the player in lets the test use the same key for
  // two players.
  auto keyed = [&](const Player& who, const std::string& path, const json& body,
                   const std::string& key) { return client_->post(path, body, who.token, key); };
  const json add = {{"code", "CO"}, {"amount", 2500}};
  auto first = keyed(p, "/v1/currency/add", add, "add-1");
  ASSERT_EQ(outcome(first), "200");
  // The same key with another body still gets the first answer.
  auto again = keyed(p, "/v1/currency/add", {{"code", "CO"}, {"amount", 9}}, "add-1");
  // The whole body is compared, not just the status. Had the second add run, the reply would show
  // 2509 instead of 2500.
  EXPECT_EQ(again.body, first.body);
  EXPECT_EQ(outcome(keyed(q, "/v1/currency/add", add, "add-1")), "200");  // keys are per player
  // A key is bound to the operation it was first used for. Another body gets the stored answer,
  // but another path is an error.
  EXPECT_EQ(outcome(keyed(p, "/v1/currency/subtract", add, "add-1")), "409 IdempotencyKeyReused");

  const json buy = {{"item_id", "1 USD For Tier 1 Countries"}, {"price", 2000}, {"currency", "CO"}};
  // Puts the player in tier 1, to match the item bought next; without it the payout form further
  // down would not fit the purchase.
  ASSERT_EQ(post("/v1/currency/add", {{"code", "CT"}, {"amount", 1}}, p.token), "200");
  auto bought = keyed(p, "/v1/purchase", buy, "buy-1");
  ASSERT_EQ(outcome(bought), "200");
  EXPECT_EQ(keyed(p, "/v1/purchase", buy, "buy-1").body, bought.body);
  // A refusal is the first answer too, even once the coins are there.
  EXPECT_EQ(outcome(keyed(p, "/v1/purchase", buy, "buy-2")), "409 InsufficientFunds");
  ASSERT_EQ(post("/v1/currency/add", {{"code", "CO"}, {"amount", 2000}}, p.token), "200");
  EXPECT_EQ(outcome(keyed(p, "/v1/purchase", buy, "buy-2")), "409 InsufficientFunds");

  // 65 bytes is one too long and a tab is not allowed. The line after takes 64 bytes of "~", the
  // last printable ASCII character, as the accepted edge.
  for (const std::string& bad : {std::string(65, 'k'), std::string("tab\there")})
    EXPECT_EQ(outcome(keyed(p, "/v1/currency/add", add, bad)), "400 InvalidRequest") << bad;
  EXPECT_EQ(outcome(keyed(p, "/v1/currency/add", add, std::string(64, '~'))), "200");

  auto form = [&](const std::string& key) {
    return client_->request("POST", "/PaypalPayout.php",
                            "PlayfabIdValue=" + p.id + "&DollarAmountValue=1&name=A+B", p.token,
                            "application/x-www-form-urlencoded", key);
  };
  auto paid = form("pay-1");
  ASSERT_EQ(outcome(paid), "200");
  // One purchase allows one payout, so a form handled a second time would answer
  // NoPurchaseToPayOut. An equal body shows that the stored answer was returned.
  EXPECT_EQ(form("pay-1").body, paid.body);

  auto ledger = admin("/admin/v1/ledger", {{"player_id", p.id}});
  std::map<std::string, int> rows;
  for (const auto& row : ledger.json["ledger"]) ++rows[row["reason"].get<std::string>()];
  EXPECT_EQ(rows["add"], 4);  // add-1, the tier, the plain add and the 64-byte key
  EXPECT_EQ(rows["purchase"], 1);
  // 2500 - 2000 + 2000 + 2500 = 5000. The repeats, the refused purchase and the two bad keys add
  // nothing.
  EXPECT_EQ(admin("/admin/v1/balances", {{"player_id", p.id}}).json["currencies"]["CO"], 5000);
  int payouts = 0;
  // The Reply is kept in a named variable because looping directly over a member of the temporary
  // would leave the loop with a dangling reference. The listing covers all players, so only rows
  // of this one are counted.
  const Reply listed = admin("/admin/v1/payouts", json::object());
  for (const auto& row : listed.json["payouts"]) payouts += row["player_id"] == p.id;
  EXPECT_EQ(payouts, 1);
}

TEST_P(ProtocolTest, OtherEndpoints) {
  auto time = client_->get("/v1/time");
  ASSERT_EQ(outcome(time), "200");
  EXPECT_TRUE(std::regex_match(time.json["time"].get<std::string>(),
                               std::regex(R"(20\d\d-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
  auto probe = client_->get("/probe");
  EXPECT_EQ(probe.status, 200);
  EXPECT_GE(probe.body.size(), 100000u);
  auto geo = client_->get("/geo");
  EXPECT_EQ(geo.json, (json{{"country", "India"}, {"countryCode", "IN"}}));
  auto health = client_->get("/healthz");
  EXPECT_EQ(health.json, (json{{"ok", true}}));
  EXPECT_EQ(outcome(client_->get("/nope")), "404 NotFound");
  // A known path with the wrong method is answered like an unknown path.
  EXPECT_EQ(outcome(client_->get("/v1/currency/add")), "404 NotFound");
  // One byte over 64 KiB, sent without a token. The answer is 413 and not 401, so the size is
  // judged before the session. The health call that follows shows that the same client is still
  // served afterwards.
  EXPECT_EQ(outcome(client_->request("POST", "/v1/inventory", std::string(64 * 1024 + 1, ' '))),
            "413 PayloadTooLarge");
  EXPECT_EQ(outcome(client_->get("/healthz")), "200");
  // A client that asks first is told to go on before it sends the body.
  EXPECT_EQ(client_
                ->raw("POST /v1/inventory HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\n"
                      "Content-Length: 2\r\n\r\n")
                .status,
            100);
}

TEST_P(ProtocolTest, TitleSettings) {
  const Player p = player();
  EXPECT_EQ(outcome(client_->get("/v1/title-settings")), "401 NotAuthenticated");
  // Settings stay in the shared server, so a fixed key could be satisfied by a value from an
  // earlier run of the test.
  const std::string key = unique("flag");
  ASSERT_EQ(outcome(admin("/admin/v1/title-settings",
                          {{"title", "HILO"}, {"key", key}, {"value", "on"}})),
            "200");
  EXPECT_EQ(outcome(admin("/admin/v1/title-settings",
                          {{"title", "NOPE"}, {"key", key}, {"value", "on"}})),
            "400 InvalidTitle");
  auto settings = client_->get("/v1/title-settings", p.token);
  EXPECT_EQ(settings.json["settings"][key], "on");
}

TEST_P(ProtocolTest, AdminEndpoints) {
  const Player p = player();
  EXPECT_EQ(outcome(console_->get("/admin/v1/players")), "401 NotAuthenticated");
  EXPECT_EQ(outcome(console_->get("/admin/v1/players", "wrong-token-wrong-token")),
            "401 NotAuthenticated");
  // A valid player session gives no access to the console; it is refused like a made-up token.
  EXPECT_EQ(outcome(console_->get("/admin/v1/players", p.token)), "401 NotAuthenticated");
  // Page by page: the shared server holds every test's players.
  bool listed = false;
  std::string after;
  // Each page continues after the last player_id of the one before. The loop ends when the player
  // is found or a page comes back empty, and the limit of 100 pages stops it should the cursor
  // fail to advance.
  for (int page = 0; page < 100 && !listed; ++page) {
    auto players = console_->get("/admin/v1/players?limit=1000&after=" + after, kTestAdminToken);
    ASSERT_EQ(outcome(players), "200");
    if (players.json["players"].empty()) break;
    for (const auto& row : players.json["players"]) listed = listed || row["player_id"] == p.id;
    after = players.json["players"].back()["player_id"];
  }
  EXPECT_TRUE(listed);
  auto granted = admin("/admin/v1/grant", {{"player_id", p.id}, {"code", "CO"}, {"balance", 777}});
  EXPECT_EQ(granted.json, (json{{"code", "CO"}, {"balance", 777}}));
  // One above 2147483647, the same upper limit that player adds have. The balance read below is
  // still 777, so the refused grant left it alone.
  EXPECT_EQ(outcome(admin("/admin/v1/grant",
                          {{"player_id", p.id}, {"code", "CO"}, {"balance", 2147483648LL}})),
            "409 BalanceOutOfRange");
  // Has the right form, 16 uppercase hex digits, so it is refused as an unknown account and not as
  // a bad request.
  EXPECT_EQ(outcome(admin("/admin/v1/grant",
                          {{"player_id", "FFFFFFFFFFFFFFFF"}, {"code", "CO"}, {"balance", 1}})),
            "404 AccountNotFound");
  auto balances = admin("/admin/v1/balances", {{"player_id", p.id}});
  EXPECT_EQ(balances.json["currencies"]["CO"], 777);
  auto ledger = admin("/admin/v1/ledger", {{"player_id", p.id}});
  // back() on an empty array is undefined, so the test has to stop here if there are no rows. The
  // last row is the newest one, and its delta is 777 - 0 = 777.
  ASSERT_FALSE(ledger.json["ledger"].empty());
  EXPECT_EQ(ledger.json["ledger"].back()["reason"], "admin_grant");
  EXPECT_EQ(ledger.json["ledger"].back()["delta"], 777);
  auto inv = client_->post("/v1/inventory", json::object(), p.token);
  EXPECT_EQ(inv.json["currencies"]["CO"], 777);
}

TEST_P(ProtocolTest, AdminCommandLineWorksOnTheSameStorage) {
  const Player p = player();
  // The command is a second process that opens the same database while the server runs. The single
  // quotes keep the shell from interpreting characters in the database argument.
  const std::string command = std::string(HILO_SERVER_BINARY) + " admin --db '" + server_->db() +
                              "' set-balance " + p.id + " RP 55 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  auto inv = client_->post("/v1/inventory", json::object(), p.token);
  EXPECT_EQ(inv.json["currencies"]["RP"], 55);
  // Error output is not redirected here, so the text that gets parsed holds only what the command
  // prints to standard output.
  std::FILE* out =
      popen((std::string(HILO_SERVER_BINARY) + " admin --db '" + server_->db() + "' ledger " + p.id)
                .c_str(),
            "r");
  ASSERT_NE(out, nullptr);
  std::string text;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, out)) text.append(buffer, n);
  EXPECT_EQ(pclose(out), 0);
  // With exceptions off, text that is not JSON gives a discarded value. is_array() is then false
  // and the assertion prints the text, where a throw would have hidden it.
  auto rows = json::parse(text, nullptr, false);
  ASSERT_TRUE(rows.is_array()) << text;
  EXPECT_EQ(rows.back()["reason"], "admin_grant");
  EXPECT_EQ(rows.back()["balance"], 55);

  // Payouts: approve, reject with its refund, and a second rejection refused.
  auto run = [&](const std::string& args, int& status) {
    std::FILE* pipe = popen(
        (std::string(HILO_SERVER_BINARY) + " admin --db '" + server_->db() + "' " + args + " 2>&1")
            .c_str(),
        "r");
    std::string printed;
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) printed.append(buffer, n);
    status = pclose(pipe);
    return printed;
  };
  ASSERT_EQ(post("/v1/currency/add", {{"code", "CT"}, {"amount", 3}}, p.token), "200");
  int status = 0;
  run("set-balance " + p.id + " CO 4000", status);
  ASSERT_EQ(post("/v1/purchase",
                 {{"item_id", "1 USD For Tier 3 Countries"}, {"price", 4000}, {"currency", "CO"}},
                 p.token),
            "200");
  // 50 rupees match a 1 USD item, as 150 match a 3 USD one. The item is for tier 3 and the player
  // was given 3 CT.
  auto sent = client_->request("POST", "/PaytmPayout.php",
                               "PlayfabIdValue=" + p.id + "&RupeesAmountValue=50", p.token,
                               "application/x-www-form-urlencoded");
  ASSERT_EQ(outcome(sent), "200");
  const std::string id = std::to_string(sent.json["payout_id"].get<std::int64_t>());
  auto listed = json::parse(run("payouts --player " + p.id, status), nullptr, false);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(listed.size(), 1u) << listed.dump();
  EXPECT_EQ(listed[0]["tier"], 3);
  const auto summary = json::parse(run("payout-summary " + id, status), nullptr, false);
  EXPECT_EQ(summary["summary"]["coins_earned"], 0);  // the coins came from the operator
  EXPECT_EQ(json::parse(run("approve-payout " + id, status), nullptr, false)["status"], "pending");
  const auto rejected = json::parse(run("reject-payout " + id, status), nullptr, false);
  EXPECT_EQ(status, 0);
  // The purchase took the balance from 4000 to 0, so the refund of 4000 brings it back to 4000.
  // The second rejection must fail and name the reason first; rfind with position 0 tests for a
  // prefix.
  EXPECT_EQ(rejected["refund"], (json{{"code", "CO"}, {"amount", 4000}, {"balance", 4000}}));
  EXPECT_EQ(run("reject-payout " + id, status).rfind("PayoutIsFinal: ", 0), 0u);
  EXPECT_NE(status, 0);
  EXPECT_EQ(json::parse(run("ledger " + p.id + " --limit 2", status), nullptr, false).size(), 2u);
}

TEST_P(ProtocolTest, TheOperatorExportsPayoutsAsCsv) {
  const Player p = player();
  ASSERT_EQ(post("/v1/currency/add", {{"code", "CT"}, {"amount", 1}}, p.token), "200");
  // Given by the operator: 2000 coins earned in no time would be faster than honest play, and
  // the payout would wait in review.
  ASSERT_EQ(
      outcome(admin("/admin/v1/grant", {{"player_id", p.id}, {"code", "CO"}, {"balance", 2000}})),
      "200");
  ASSERT_EQ(post("/v1/purchase",
                 {{"item_id", "1 USD For Tier 1 Countries"}, {"price", 2000}, {"currency", "CO"}},
                 p.token),
            "200");
  // The two extra fields are there for the CSV rules: a name with a comma, "Ann, B", and a value
  // that begins with an equals sign, "=1".
  ASSERT_EQ(outcome(client_->request("POST", "/PaytmPayout.php",
                                     "PlayfabIdValue=" + p.id +
                                         "&RupeesAmountValue=50&FullNameFieldValue=Ann%2C+B&x=%3D1",
                                     p.token, "application/x-www-form-urlencoded")),
            "200");
  std::FILE* out = popen((std::string(HILO_SERVER_BINARY) + " admin --db '" + server_->db() +
                          "' export-payouts --status pending")
                             .c_str(),
                         "r");
  ASSERT_NE(out, nullptr);
  std::string csv;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, out)) csv.append(buffer, n);
  EXPECT_EQ(pclose(out), 0);
  EXPECT_EQ(csv.rfind("payout_id,time,status,provider,player_id,purchase_id,", 0), 0u) << csv;
  // The export holds pending payouts of other tests as well, so the row is found by this player's
  // id. The cut starts at the status column, leaving out the id and time before it, and runs to
  // the CRLF that ends the row.
  const auto line = csv.find("pending,paytm," + p.id + ",");
  ASSERT_NE(line, std::string::npos) << csv;
  const std::string row = csv.substr(line, csv.find("\r\n", line) - line);
  // A value containing a comma must be quoted, or it would spill into the next column.
  EXPECT_NE(row.find(",\"Ann, B\","), std::string::npos) << row;
  EXPECT_NE(row.find(",'=1"), std::string::npos) << row;  // no formula for the spreadsheet
}

// A server with tight login limits and no admin token.
TEST(ProtocolLimits, LoginsAreRateLimitedAndAdminIsOffWithoutAToken) {
  // Declared before the server so that it is destroyed after it: the process is gone before the
  // directory with its database is.
  TempDir dir;
  // At 0.001 logins per minute the next one is earned after 1000 minutes, so only the burst of 2
  // counts during the test and its result does not depend on timing.
  ServerProcess server(dir.file("limits.db"),
                       testConfig(R"("logins_per_minute": 0.001, "login_burst": 2)"),
                       {{"HILO_ADMIN_TOKEN", ""}});
  HttpClient client(server.port());
  const json login = {{"title", "HILO"}, {"device_id", "limited"}, {"create", true}};
  EXPECT_EQ(outcome(client.post("/v1/login/device", login)), "200");
  EXPECT_EQ(outcome(client.post("/v1/login/device", login)), "200");
  EXPECT_EQ(outcome(client.post("/v1/login/device", login)), "429 RateLimited");
  // The email login is refused although this client has not tried one before: both kinds of login
  // draw on the same allowance. The health call at the end is not limited.
  EXPECT_EQ(outcome(client.post("/v1/login/email",
                                {{"title", "HILO"}, {"email", "a@b.co"}, {"password", "secret1"}})),
            "429 RateLimited");
  // The token that opens the console elsewhere gets 403 here, not the 401 of a wrong token, since
  // the console is switched off as a whole.
  EXPECT_EQ(outcome(HttpClient(server.consolePort()).get("/admin/v1/players", kTestAdminToken)),
            "403 Forbidden");
  EXPECT_EQ(outcome(client.get("/healthz")), "200");
}

// Runs each TEST_P once per storage kind.
INSTANTIATE_TEST_SUITE_P(Storage, ProtocolTest, ::testing::ValuesIn(kServerKinds),
                         [](const ::testing::TestParamInfo<std::string>& kind) {
                           // The kind itself becomes the last part of the test name, which
                           // unique() then picks up. gtest accepts only letters, digits and
                           // underscores there, and each name must be different, so a new kind has
                           // to follow that.
                           return kind.param;
                         });

}  // namespace
}  // namespace hilo::server::test
