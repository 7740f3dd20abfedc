// The domain rules the server and the game's simulated backend share, over memory.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <tuple>
#include <vector>

#include "server/domain/backend.h"
#include "server/domain/validation.h"
#include "server/storage/memory_storage.h"

namespace hilo::server::test {
namespace {

// "ok" or the error NAME, so each case reads as one line.
template <typename T>
std::string outcome(const Result<T>& r) {
  return r.ok() ? "ok" : std::string(errorName(r.error().code));
}

// Each test gets its own empty store, its own title registry and a clock that stands still until
// the test moves it, so times and expiries can be checked to the second. The clock starts at
// 2026-01-01T00:00:00Z.
class BackendTest : public ::testing::Test {
 protected:
  BackendTest() : clock_(1767225600), backend_(storage_, titles_, clock_, options()) {}
  // Static because the constructor calls it while backend_ does not exist yet. The minimum
  // password cost keeps the hashing in the login tests short, and the 3600 s lifetime is what
  // SessionsGateEveryPlayerCall counts on.
  static BackendOptions options() {
    BackendOptions o;
    o.passwordCost = PasswordCost::Minimum;
    o.sessionTtlSeconds = 3600;
    return o;
  }
  // Logs in with a device of HILO, creating the player on first use, and returns the session
  // token, not the player id. A second call with the same id opens another session of the same
  // player.
  std::string device(const std::string& id = "dev") {
    return backend_.loginWithDevice({"HILO", id, true}).value().session;
  }

  // backend_ comes last because it is built from the other three; members are constructed in this
  // order and destroyed in reverse, so backend_ does not outlive what it was given.
  MemoryStorage storage_;
  TitleRegistry titles_;
  ManualClock clock_;
  Backend backend_;
};

TEST_F(BackendTest, DeviceLogin) {
  // The last field allows creating the account; without it an unknown device is an error.
  EXPECT_EQ(outcome(backend_.loginWithDevice({"HILO", "d", false})), "AccountNotFound");
  EXPECT_EQ(outcome(backend_.loginWithDevice({"NOPE", "d", true})), "InvalidTitle");
  EXPECT_EQ(outcome(backend_.loginWithDevice({"HILO", "", true})), "InvalidRequest");
  EXPECT_EQ(outcome(backend_.loginWithDevice({"HILO", std::string(129, 'x'), true})),
            "InvalidRequest");
  auto first = backend_.loginWithDevice({"HILO", "d", true});
  ASSERT_TRUE(first.ok());
  EXPECT_TRUE(first->created);
  EXPECT_TRUE(isPlayerId(first->playerId));
  EXPECT_EQ(first->session.size(), 64u);
  // The account exists now, so login works without leave to create. The player is the same, but
  // the token is a fresh one.
  auto again = backend_.loginWithDevice({"HILO", "d", false});
  EXPECT_FALSE(again->created);
  EXPECT_EQ(again->playerId, first->playerId);
  EXPECT_NE(again->session, first->session);
}

TEST_F(BackendTest, RegisterAndEmailLogin) {
  auto reg = [&](const std::string& email, const std::string& password,
                 const std::string& name = "Ann") {
    return outcome(backend_.registerUser({"HILO", name, email, password, false}));
  };
  EXPECT_EQ(reg("Ann@Example.COM", "secret1"), "ok");
  EXPECT_EQ(reg("ann@example.com", "secret2"), "EmailAddressNotAvailable");
  EXPECT_EQ(reg("not-an-email", "secret1"), "InvalidRequest");
  EXPECT_EQ(reg("a@b", "secret1"), "InvalidRequest");
  // One length limit per line: a password of 5 characters is too short, one of 101 too long, and a
  // name of 65 too long.
  EXPECT_EQ(reg("b@example.com", "short"), "InvalidRequest");
  EXPECT_EQ(reg("b@example.com", std::string(101, 'p')), "InvalidRequest");
  EXPECT_EQ(reg("b@example.com", "secret1", std::string(65, 'n')), "InvalidRequest");
  EXPECT_EQ(outcome(backend_.registerUser({"NOPE", "n", "c@example.com", "secret1", false})),
            "InvalidTitle");
  EXPECT_EQ(outcome(backend_.registerUser({"HILO", "n", "c@example.com", "secret1", true})),
            "InvalidRequest");
  EXPECT_EQ(outcome(backend_.loginWithEmail("HILO", "ANN@example.com", "secret1")), "ok");
  EXPECT_EQ(outcome(backend_.loginWithEmail("HILO", "ann@example.com", "wrong!!")),
            "InvalidCredentials");
  EXPECT_EQ(outcome(backend_.loginWithEmail("HILO", "zed@example.com", "secret1")),
            "AccountNotFound");
  EXPECT_EQ(outcome(backend_.loginWithEmail("NOPE", "ann@example.com", "secret1")), "InvalidTitle");
  auto stored = storage_.findAccountByEmail("HILO", "ann@example.com").value();
  ASSERT_TRUE(stored.has_value());
  // The store holds an Argon2id hash in its encoded form; rfind with position 0 tests only the
  // prefix.
  EXPECT_EQ(stored->passwordHash.rfind("$argon2id$", 0), 0u);
}

TEST_F(BackendTest, SessionsGateEveryPlayerCall) {
  EXPECT_EQ(outcome(backend_.inventory("")), "NotAuthenticated");
  EXPECT_EQ(outcome(backend_.inventory("0123")), "NotAuthenticated");
  EXPECT_EQ(outcome(backend_.addCurrency("nope", "CO", 1)), "NotAuthenticated");
  const auto token = device();
  EXPECT_EQ(outcome(backend_.inventory(token)), "ok");
  // The lifetime is 3600 s and ends on the dot: at exactly 3600 s the token is already refused.
  clock_.advance(3600);
  EXPECT_EQ(outcome(backend_.inventory(token)), "NotAuthenticated");
}

// Sessions are cached for every thread that serves calls: a ban ends the player's session for
// each call that starts after it, however many threads are resolving sessions meanwhile.
TEST_F(BackendTest, ABanEndsTheSessionForEveryCallAfterItWhileOtherThreadsResolve) {
  constexpr int kPlayers = 64;
  std::vector<std::string> players, tokens;
  for (int i = 0; i < kPlayers; ++i) {
    auto login = backend_.loginWithDevice({"HILO", "racer-" + std::to_string(i), true}).value();
    players.push_back(login.playerId);
    tokens.push_back(login.session);
  }
  std::atomic<int> bannedBelow{0};  // players [0, bannedBelow) have had their ban return
  std::atomic<bool> done{false};
  std::atomic<int> stale{0};
  std::vector<std::thread> resolvers;
  for (int t = 0; t < 8; ++t)
    resolvers.emplace_back([&, t] {
      for (unsigned n = static_cast<unsigned>(t); !done.load(); ++n) {
        // 7 shares no factor with 64, so 64 steps take a thread through all the players: thread 0
        // visits 0, 7, 14 up to 63, then 6. Starting at n = t sets the threads off at different
        // players.
        const int i = static_cast<int>(n * 7 % kPlayers);
        // Must be read before the session is resolved. Read afterwards, a ban that returned in
        // between would make a correct answer count as stale. For i = 5, an answer is stale only
        // if bannedBelow was already 6 or more.
        const bool banned = i < bannedBelow.load();
        if (backend_.verifySession(tokens[static_cast<std::size_t>(i)]).ok() && banned) ++stale;
      }
    });
  for (int i = 0; i < kPlayers; ++i) {
    // Spreads the 64 bans over at least 12.8 ms, so that the resolvers can run between and during
    // them.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    ASSERT_TRUE(backend_.setBanned(players[static_cast<std::size_t>(i)], true).ok());
    // Published only once setBanned has returned, since a call that overlaps the ban may still be
    // answered.
    bannedBelow.store(i + 1);
    EXPECT_EQ(outcome(backend_.verifySession(tokens[static_cast<std::size_t>(i)])),
              "NotAuthenticated");
  }
  // The resolvers loop until this is set, so it has to come before the joins.
  done.store(true);
  for (auto& r : resolvers) r.join();
  EXPECT_EQ(stale.load(), 0) << "a banned player's session was still answered";
}

TEST_F(BackendTest, Wallet) {
  const auto t = device();
  // A new player starts with 10 ST, and the inventory names all 8 currencies of the title from the
  // start.
  EXPECT_EQ(backend_.inventory(t).value().at("ST"), 10);
  EXPECT_EQ(backend_.inventory(t).value().size(), 8u);
  EXPECT_EQ(backend_.addCurrency(t, "CO", 7).value().balance, 7);
  EXPECT_EQ(backend_.subtractCurrency(t, "CO", 2).value().balance, 5);
  // Subtracting may go below zero: 10 - 11 leaves -1.
  EXPECT_EQ(backend_.subtractCurrency(t, "ST", 11).value().balance, -1);
  // Zero is a valid amount and just reports the balance; negative amounts are refused in both
  // directions.
  EXPECT_EQ(backend_.addCurrency(t, "CO", 0).value().balance, 5);
  EXPECT_EQ(outcome(backend_.addCurrency(t, "XX", 1)), "CurrencyNotFound");
  EXPECT_EQ(outcome(backend_.addCurrency(t, "co", 1)), "CurrencyNotFound");
  EXPECT_EQ(outcome(backend_.addCurrency(t, "CO", -1)), "InvalidRequest");
  EXPECT_EQ(outcome(backend_.subtractCurrency(t, "CO", -1)), "InvalidRequest");
  // 2147483648 is too large as an amount, whatever the balance. 2147483647 is allowed as an amount
  // but not on top of the 5 held, while 5 + 2147483642 lands exactly on the limit and passes.
  EXPECT_EQ(outcome(backend_.addCurrency(t, "CO", 2147483648LL)), "InvalidRequest");
  EXPECT_EQ(outcome(backend_.addCurrency(t, "CO", 2147483647LL)), "BalanceOutOfRange");
  EXPECT_EQ(backend_.addCurrency(t, "CO", 2147483642LL).value().balance, 2147483647);
  EXPECT_EQ(outcome(backend_.addCurrency(t, "CO", 1)), "BalanceOutOfRange");
  EXPECT_EQ(backend_.inventory(t).value().at("CO"), 2147483647);
}

TEST_F(BackendTest, PlayerInfoOnlyForTheSessionsPlayer) {
  const auto t = device("a");
  const auto me = backend_.loginWithDevice({"HILO", "a", false}).value().playerId;
  const auto other = backend_.loginWithDevice({"HILO", "b", true}).value().playerId;
  // A valid session is not enough: the id asked for must be the session's own player. The three
  // flags ask for profile, account and currencies, in that order.
  EXPECT_EQ(outcome(backend_.playerInfo(t, {other, true, true, true})), "Forbidden");
  EXPECT_EQ(outcome(backend_.playerInfo("x", {me, true, true, true})), "NotAuthenticated");
  auto all = backend_.playerInfo(t, {me, true, true, true}).value();
  EXPECT_EQ(all.profile->playerId, me);
  // The creation time comes from the manual clock, and a device account has an empty email.
  EXPECT_EQ(all.account->created, "2026-01-01T00:00:00Z");
  EXPECT_EQ(all.account->email, "");
  EXPECT_EQ(all.currencies->at("ST"), 10);
  auto some = backend_.playerInfo(t, {me, false, false, true}).value();
  EXPECT_FALSE(some.profile.has_value());
  EXPECT_FALSE(some.account.has_value());
  EXPECT_TRUE(some.currencies.has_value());
}

TEST_F(BackendTest, Purchases) {
  const auto t = device();
  const std::string item = "3 USD For Tier 2 Countries";
  EXPECT_EQ(outcome(backend_.purchaseItem(t, item, 7000, "CO")), "InsufficientFunds");
  ASSERT_TRUE(backend_.addCurrency(t, "CO", 7500).ok());
  EXPECT_EQ(outcome(backend_.purchaseItem(t, "9 USD For Tier 1 Countries", 1, "CO")),
            "ItemNotFound");
  // The caller states the price and currency it expects, and both must match the catalog. ST is a
  // known currency but not this item's, so it is a wrong price; XX is no currency at all.
  EXPECT_EQ(outcome(backend_.purchaseItem(t, item, 6999, "CO")), "WrongPrice");
  EXPECT_EQ(outcome(backend_.purchaseItem(t, item, 7000, "ST")), "WrongPrice");
  EXPECT_EQ(outcome(backend_.purchaseItem(t, item, 7000, "XX")), "CurrencyNotFound");
  auto bought = backend_.purchaseItem(t, item, 7000, "CO");
  ASSERT_TRUE(bought.ok());
  // 7500 - 7000; the refused attempts took nothing, and 500 is too little for a second one.
  EXPECT_EQ(bought->balance, 500);
  EXPECT_EQ(bought->itemId, item);
  EXPECT_EQ(bought->purchaseId.size(), 16u);
  EXPECT_EQ(outcome(backend_.purchaseItem(t, item, 7000, "CO")), "InsufficientFunds");
}

TEST_F(BackendTest, TheDefaultTitle) {
  const Title& hilo = *titles_.find("HILO");
  EXPECT_EQ(hilo.currencies.size(), 8u);
  EXPECT_EQ(hilo.catalog.size(), 12u);
  EXPECT_EQ(hilo.item("1 USD For Tier 1 Countries")->price, 2000);
  EXPECT_EQ(hilo.item("1 USD For Tier 4 Countries")->price, 4500);
  EXPECT_EQ(hilo.item("3 USD For Tier 3 Countries")->price, 11500);
  EXPECT_EQ(hilo.item("5 USD For Tier 2 Countries")->price, 11500);
  EXPECT_EQ(hilo.item("5 USD For Tier 4 Countries")->price, 21500);
  EXPECT_EQ(hilo.item("5 USD For Tier 4 Countries")->currency, "CO");
}

TEST_F(BackendTest, TitleFiles) {
  auto parsed = [](const std::string& json) { return outcome(parseTitles(json)); };
  // A file holds either one title object or, as in the next case, an array of them.
  EXPECT_EQ(parsed(R"({"id":"T","currencies":{"GO":5},"catalog":[)"
                   R"({"item_id":"i","price":3,"currency":"GO"}]})"),
            "ok");
  EXPECT_EQ(parsed(R"([{"id":"A","currencies":{}},{"id":"B","currencies":{"X":1}}])"), "ok");
  EXPECT_EQ(parsed("not json"), "InvalidRequest");
  EXPECT_EQ(parsed(R"({"currencies":{}})"), "InvalidRequest");
  // One past 2147483647, the largest balance the Wallet test allows.
  EXPECT_EQ(parsed(R"({"id":"T","currencies":{"GO":2147483648}})"), "InvalidRequest");
  // A price must be in a currency the same title declares.
  EXPECT_EQ(parsed(R"({"id":"T","currencies":{"GO":1},"catalog":[)"
                   R"({"item_id":"i","price":3,"currency":"XX"}]})"),
            "InvalidRequest");
  EXPECT_EQ(parsed(R"({"id":"T","currencies":{"GO":1},"catalog":[)"
                   R"({"item_id":"i","price":-3,"currency":"GO"}]})"),
            "InvalidRequest");
  EXPECT_EQ(parsed(R"({"id":"T","currencies":{"GO":1},"catalog":[{"item_id":"i","price":3,)"
                   R"("currency":"GO","payout":{"tier":5,"amounts":{"paypal":"1"}}}]})"),
            "InvalidRequest");
}

TEST(Titles, PayoutItemsSayWhatTheyPayOut) {
  const Title hilo = defaultTitle();
  const CatalogItem* five = hilo.item("5 USD For Tier 3 Countries");
  ASSERT_NE(five, nullptr);
  EXPECT_EQ(five->tier, 3);
  EXPECT_EQ(five->payoutAmounts,
            (std::map<std::string, std::string>{{"paypal", "5"}, {"paytm", "250"}}));
  // gift states its payout outright; the two items after it have none, so theirs is read from the
  // item's name.
  auto titles = parseTitles(
      R"({"id":"T","currencies":{"GO":1},"catalog":[)"
      R"({"item_id":"gift","price":3,"currency":"GO","payout":{"tier":2,"amounts":{"paypal":"2"}}},)"
      R"({"item_id":"10 USD For Tier 5 Countries","price":3,"currency":"GO"},)"
      R"({"item_id":"12 USD For Tier 1 Countries","price":3,"currency":"GO"}]})");
  ASSERT_TRUE(titles.ok());
  const Title& t = titles->at("T");
  EXPECT_EQ(t.item("gift")->tier, 2);
  EXPECT_EQ(t.item("gift")->payoutAmounts.at("paypal"), "2");
  EXPECT_EQ(t.item("10 USD For Tier 5 Countries")->tier, 0);  // no such tier: not a payout
  // 12 USD gives 600 for paytm, 50 to the dollar, as 5 USD gave 250 above.
  EXPECT_EQ(t.item("12 USD For Tier 1 Countries")->payoutAmounts.at("paytm"), "600");
}

TEST_F(BackendTest, PayoutsOnlyFromTheSessionOfTheNamedPlayer) {
  const auto t = device();
  const auto me = backend_.loginWithDevice({"HILO", "dev", false}).value().playerId;
  const auto other = device("other");
  const std::string f = "PlayfabIdValue";
  const std::map<std::string, std::string> form = {{f, me}, {"DollarAmountValue", "1"}};
  EXPECT_EQ(outcome(backend_.submitPayout(t, "paypal", {})), "InvalidRequest");
  EXPECT_EQ(outcome(backend_.submitPayout(t, "paypal", {{f, ""}})), "InvalidRequest");
  EXPECT_EQ(outcome(backend_.submitPayout(t, "paypal", {{f, me}})), "InvalidRequest");  // no amount
  // The form is complete, but there is no purchase behind it yet.
  EXPECT_EQ(outcome(backend_.submitPayout(t, "paypal", form)), "NoPurchaseToPayOut");
  ASSERT_TRUE(backend_.addCurrency(t, "CO", 4500).ok());
  // An undecided tier (CT 0) buys the tier-4 items, as the game does.
  ASSERT_TRUE(backend_.purchaseItem(t, "1 USD For Tier 4 Countries", 4500, "CO").ok());
  // Nobody but the player takes the player's purchase.
  EXPECT_EQ(outcome(backend_.submitPayout("", "paypal", form)), "NotAuthenticated");
  EXPECT_EQ(outcome(backend_.submitPayout(other, "paypal", form)), "Forbidden");
  // The player must be named in PlayfabIdValue; player_id is not taken in its place.
  EXPECT_EQ(outcome(backend_.submitPayout(t, "paypal", {{"player_id", me}})), "InvalidRequest");
  auto withEmail = form;
  withEmail["email"] = "x@y.z";
  auto paid = backend_.submitPayout(t, "paypal", withEmail);
  ASSERT_TRUE(paid.ok());
  // A day-old account at the least goes straight to pending; this one waits for the operator.
  EXPECT_EQ(paid->status, "review");
  EXPECT_EQ(outcome(backend_.markPayout(paid->id, "pending")), "ok");
  // One purchase backs one payout: the first form used it up, and asking by another method does
  // not bring it back.
  EXPECT_EQ(outcome(backend_.submitPayout(t, "paytm", {{f, me}, {"RupeesAmountValue", "50"}})),
            "NoPurchaseToPayOut");
  EXPECT_EQ(outcome(backend_.markPayout(paid->id, "sent")), "InvalidRequest");
  EXPECT_EQ(outcome(backend_.markPayout(paid->id, "paid")), "ok");
  const auto listed = backend_.payouts(PayoutFilter{std::string("paid")}).value();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].payout.itemId, "1 USD For Tier 4 Countries");
  EXPECT_EQ(listed[0].payout.price, 4500);
  EXPECT_EQ(listed[0].tier, 4);
  // Paid and rejected are final.
  for (const char* next : {"rejected", "pending", "paid"})
    EXPECT_EQ(outcome(backend_.markPayout(paid->id, next)), "PayoutIsFinal") << next;
  EXPECT_EQ(backend_.inventory(t).value().at("CO"), 0);  // a paid payout refunds nothing
}

TEST_F(BackendTest, APayoutsReviewSummaryComesFromTheLedger) {
  const auto t = device();
  const auto me = backend_.loginWithDevice({"HILO", "dev", false}).value().playerId;
  // Only other shares this address, so it alone must appear in sameAddress.
  backend_.noteLogin(me, "192.0.2.1");
  const auto other = backend_.loginWithDevice({"HILO", "other", true}).value().playerId;
  backend_.noteLogin(other, "192.0.2.1");
  backend_.noteLogin(backend_.loginWithDevice({"HILO", "far", true}).value().playerId, "192.0.2.9");
  // Credits 10 s apart, most of an hour away, then more: the time away counts no play.
  const UnixSeconds start = clock_.now();
  for (const auto& [at, code, amount] : std::vector<std::tuple<int, const char*, int>>{
           {10, "CO", 1}, {20, "CO", 1}, {30, "ST", 5}, {3000, "CO", 3000}, {3030, "CO", 10000}}) {
    clock_.set(start + at);
    ASSERT_TRUE(backend_.addCurrency(t, code, amount).ok()) << at;
  }
  ASSERT_TRUE(backend_.purchaseItem(t, "1 USD For Tier 4 Countries", 4500, "CO").ok());
  auto sent =
      backend_.submitPayout(t, "paypal", {{"PlayfabIdValue", me}, {"DollarAmountValue", "1"}});
  ASSERT_TRUE(sent.ok());
  clock_.set(start + 3600);
  const auto view = backend_.payout(sent->id).value();
  const ReviewSummary& s = view.summary;
  EXPECT_EQ(s.accountAgeSeconds, 3600);
  // 1 + 1 + 3000 + 10000: the 5 ST are left out and the 4500 spent is not deducted.
  EXPECT_EQ(s.coinsEarned, 13002);
  EXPECT_EQ(s.playSeconds, 50);               // 10 + 10 + 30: the time away is no play
  // The 50 s are raised to 60, so the hourly rate is 60 times the coins, 780120.
  EXPECT_EQ(s.coinsPerPlayHour, 13002 * 60);  // over at least a minute
  EXPECT_EQ(s.ceilingPerHour, 11100);
  // A base of 400 plus one hour of account age at 11100 gives 11500, and the 13002 earned is above
  // it.
  EXPECT_EQ(s.coinsCeiling, 400 + 11100);
  EXPECT_TRUE(s.fasterThanHonest);  // more than the fastest play earns in the account's hour
  EXPECT_EQ(s.refusedCalls, 0);
  EXPECT_TRUE(s.sameDevice.empty());
  EXPECT_EQ(s.sameAddress, std::vector<std::string>{other});
  EXPECT_EQ(view.tier, 4);
  EXPECT_EQ(outcome(backend_.payout(999)), "NotFound");
}

TEST_F(BackendTest, AdminGrantAndLedger) {
  const auto t = device();
  const auto me = backend_.loginWithDevice({"HILO", "dev", false}).value().playerId;
  EXPECT_EQ(backend_.grant(me, "CO", 50).value().balance, 50);
  EXPECT_EQ(outcome(backend_.grant(me, "XX", 50)), "CurrencyNotFound");
  // grant answers BalanceOutOfRange where addCurrency calls the same number InvalidRequest.
  EXPECT_EQ(outcome(backend_.grant(me, "CO", 2147483648LL)), "BalanceOutOfRange");
  EXPECT_EQ(outcome(backend_.grant("FFFFFFFFFFFFFFFF", "CO", 1)), "AccountNotFound");
  EXPECT_EQ(backend_.inventory(t).value().at("CO"), 50);
  EXPECT_EQ(backend_.ledger(me).value().back().reason, "admin_grant");
  EXPECT_EQ(backend_.playerBalances(me).value().at("CO"), 50);
  // Both logins used the same device, so there is one player.
  EXPECT_EQ(backend_.listPlayers().value().size(), 1u);
}

TEST_F(BackendTest, TitleSettingsBelongToTheSessionsTitle) {
  const auto t = device();
  EXPECT_EQ(outcome(backend_.setTitleSetting("NOPE", "k", "v")), "InvalidTitle");
  EXPECT_EQ(outcome(backend_.setTitleSetting("HILO", "", "v")), "InvalidRequest");
  ASSERT_TRUE(backend_.setTitleSetting("HILO", "maintenance", "off").ok());
  // The title is taken from the session; the caller does not name it.
  EXPECT_EQ(backend_.titleSettings(t).value().at("maintenance"), "off");
  EXPECT_EQ(outcome(backend_.titleSettings("")), "NotAuthenticated");
}

TEST_F(BackendTest, ServerTimeFollowsTheClock) {
  EXPECT_EQ(backend_.serverTime(), "2026-01-01T00:00:00Z");
  // One second back crosses day, month and year together.
  clock_.set(1767225600 - 1);
  EXPECT_EQ(backend_.serverTime(), "2025-12-31T23:59:59Z");
  clock_.set(951782400);  // a leap day
  EXPECT_EQ(backend_.serverTime(), "2000-02-29T00:00:00Z");
}

TEST(Validation, Utf8) {
  EXPECT_TRUE(isValidUtf8("plain"));
  EXPECT_TRUE(isValidUtf8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB2"));
  EXPECT_FALSE(isValidUtf8("\xFF"));
  EXPECT_FALSE(isValidUtf8("\xC0\xAF"));              // overlong
  EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));          // surrogate
  EXPECT_FALSE(isValidUtf8("\xF4\x90\x80\x80"));      // past U+10FFFF
  EXPECT_FALSE(isValidUtf8("\xE2\x82"));              // cut short
  // The length is given because a plain literal would end at the NUL and leave just "a".
  EXPECT_FALSE(isValidUtf8(std::string("a\0b", 3)));  // NUL
}

}  // namespace
}  // namespace hilo::server::test
