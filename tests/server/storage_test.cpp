// One suite for every storage kind: memory, SQLite and PostgreSQL obey the same rules.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

#include "server/storage/postgres_connection.h"
#include "server/storage/postgres_storage.h"
#include "server/storage/storage.h"
#include "tests/server/support/server_process.h"
#include "tests/server/support/test_storage.h"

namespace hilo::server::test {
namespace {

// Balances live in the signed 32-bit range. The tests step exactly onto both ends and one past
// them, so these must stay the true limits of the type.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// An empty device or email means the account has none: several such accounts may share a title
// without colliding. The creation time is fixed at 1000, which the session test reads back and the
// ceilings use as their origin.
AccountRecord account(const std::string& id, const std::string& device, const std::string& email,
                      const std::string& title = "HILO") {
  return AccountRecord{id, title, device, email, "hash", "name", 1000};
}

// CO opens at zero on purpose: a zero opening balance still has to create the code and write its
// own ledger row, so the tests count two opening rows per account.
const Balances kOpening = {{"CO", 0}, {"ST", 10}};

// A success has no error code, so it is mapped to NotFound. An expectation of another refusal then
// fails if the call went through.
template <typename T>
ErrorCode codeOf(const Result<T>& r) {
  return r.ok() ? ErrorCode::NotFound : r.error().code;
}

// Runs each test once per storage kind, on a fresh temporary directory and a store built by SetUp.
// Tests reach the store through s() and mostly begin with player(), which gives them an account
// with known balances.
class StorageTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    store_ = makeStorage(GetParam(), dir_);
    // Skipping in SetUp also keeps the test body from running, so s() never dereferences the null
    // pointer.
    if (!store_) GTEST_SKIP() << "PostgreSQL is not available (HILO_TEST_PG_URL unset)";
  }
  Storage& s() { return *store_; }

  // A player with CO 0 and ST 10.
  std::string player(const std::string& id = "00000000000000A1") {
    // The device name is derived from the id, so two players made in one test land on two
    // accounts. Asking twice with one id would find the first account again. The check is EXPECT
    // because ASSERT needs a function returning void.
    auto made = s().deviceAccount(account(id, "dev-" + id, ""), kOpening, true);
    EXPECT_TRUE(made.ok());
    return id;
  }
  // Counts the player's ledger rows whose reason is exactly this one. Tests use it to show that an
  // accepted change wrote one row and a refused change wrote none.
  std::size_t ledgerRows(const std::string& id, const std::string& why) {
    std::size_t n = 0;
    for (const auto& e : s().ledger(id).value()) n += e.reason == why;
    return n;
  }

  // Declared before store_ because members are destroyed in reverse order: the store goes first,
  // while its directory object still exists.
  TempDir dir_;
  std::unique_ptr<Storage> store_;
};

TEST_P(StorageTest, DeviceAccountsAreCreatedOnceAndFoundAgain) {
  // With the last argument false an unknown device is refused instead of being given an account,
  // and the login that follows still counts as the first.
  EXPECT_EQ(codeOf(s().deviceAccount(account("A1", "d1", ""), kOpening, false)),
            ErrorCode::AccountNotFound);
  auto created = s().deviceAccount(account("00000000000000A1", "d1", ""), kOpening, true);
  ASSERT_TRUE(created.ok());
  EXPECT_TRUE(created->created);
  // The second login proposes a different id, but the stored account wins: the proposed id is
  // dropped and the first one comes back.
  auto again = s().deviceAccount(account("00000000000000B2", "d1", ""), kOpening, true);
  ASSERT_TRUE(again.ok());
  EXPECT_FALSE(again->created);
  EXPECT_EQ(again->account.playerId, "00000000000000A1");
  auto otherTitle =
      s().deviceAccount(account("00000000000000C3", "d1", "", "OTHER"), kOpening, true);
  // A device is unique within its title only, so the same device under another title gets an
  // account of its own.
  EXPECT_TRUE(otherTitle->created);
  EXPECT_EQ(s().balances("00000000000000A1").value(), kOpening);
  // One row for CO and one for ST, both from the creation. The repeated login must not grant the
  // opening balances again, which would make four.
  EXPECT_EQ(ledgerRows("00000000000000A1", reason::kOpening), 2u);
}

TEST_P(StorageTest, RacingDeviceLoginsEndOnOneAccount) {
  // Sixteen threads log in with one device, each proposing its own id. Whichever creates the
  // account first, the rest have to be answered with that id.
  std::vector<std::thread> threads;
  std::vector<std::string> ids(16);
  for (int i = 0; i < 16; ++i)
    threads.emplace_back([&, i] {
      auto r = s().deviceAccount(account("000000000000F0" + std::to_string(10 + i), "same", ""),
                                 kOpening, true);
      // Each thread writes only its own element of a vector sized beforehand, so no lock is
      // needed. A failed login leaves its element empty, which then differs from the ids of those
      // that succeeded.
      if (r.ok()) ids[static_cast<std::size_t>(i)] = r->account.playerId;
    });
  for (auto& t : threads) t.join();
  for (const auto& id : ids) EXPECT_EQ(id, ids[0]);
  EXPECT_EQ(s().listAccounts().value().size(), 1u);
  // Two rows in all: a losing login that had still paid its opening balances would show up here.
  EXPECT_EQ(ledgerRows(ids[0], reason::kOpening), 2u);
}

TEST_P(StorageTest, EmailAccountsAreUniquePerTitle) {
  // All four attempts carry an empty device, so this also shows that accounts without a device do
  // not clash with each other.
  EXPECT_TRUE(s().insertAccount(account("00000000000000E1", "", "a@b.co"), kOpening).ok());
  EXPECT_EQ(codeOf(s().insertAccount(account("00000000000000E2", "", "a@b.co"), kOpening)),
            ErrorCode::EmailAddressNotAvailable);
  EXPECT_TRUE(s().insertAccount(account("00000000000000E3", "", "a@b.co", "T2"), kOpening).ok());
  EXPECT_TRUE(s().insertAccount(account("00000000000000E4", "", "c@b.co"), kOpening).ok());
  EXPECT_EQ(s().findAccountByEmail("HILO", "a@b.co").value()->playerId, "00000000000000E1");
  EXPECT_FALSE(s().findAccountByEmail("HILO", "x@b.co").value().has_value());
  EXPECT_EQ(s().findAccount("00000000000000E4").value()->email, "c@b.co");
  // The refused E2 must leave no account behind, not even one that can be found by id.
  EXPECT_FALSE(s().findAccount("00000000000000E2").value().has_value());
  auto all = s().listAccounts().value();
  ASSERT_EQ(all.size(), 3u);
  // E1, E3 and E4 remain. They were made in ascending id order, so the expected positions hold
  // whether a listing goes by id or by creation.
  EXPECT_EQ(all[0].playerId, "00000000000000E1");
  EXPECT_EQ(all[2].playerId, "00000000000000E4");
}

TEST_P(StorageTest, TextIsStoredVerbatimWhateverItHolds) {
  // Holds what could break a statement built from text: a quote, a comment sign, a backslash, LIKE
  // wildcards, a two-byte UTF-8 character and the placeholders of both databases. The space after
  // the hex escapes matters, as a hex digit there would be read as part of the escape.
  const std::string nasty = "'; DROP TABLE accounts; -- \" \\ %_ \xC3\xA9 $1 ?1";
  AccountRecord a = account("00000000000000D1", nasty, nasty + "@x.io");
  a.displayName = nasty;
  // The same text also serves as currency code, ledger reason, title and setting key, so each of
  // these paths has to bind it as data. The balance opens at 5, and the delta of 1 below makes it
  // 6.
  ASSERT_TRUE(s().deviceAccount(a, {{nasty, 5}}, true).ok());
  auto found = s().findAccount("00000000000000D1").value();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->deviceId, nasty);
  EXPECT_EQ(found->displayName, nasty);
  EXPECT_EQ(s().applyDelta("00000000000000D1", nasty, 1, nasty, 1).value(), 6);
  ASSERT_TRUE(s().setTitleSetting(nasty, nasty, nasty).ok());
  EXPECT_EQ(s().titleSettings(nasty).value().at(nasty), nasty);
  EXPECT_EQ(s().listAccounts().value().size(), 1u);
}

TEST_P(StorageTest, SessionsAreFoundByHash) {
  player();
  ASSERT_TRUE(s().insertSession({"h1", "00000000000000A1", "HILO", 5, 0}).ok());
  auto found = s().findSession("h1").value();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->playerId, "00000000000000A1");
  EXPECT_EQ(found->created, 5);
  // The inserted record carries no account creation time; 1000 comes from the player's account.
  EXPECT_EQ(found->accountCreated, 1000);  // read with the session, for the earning ceiling
  EXPECT_FALSE(s().findSession("h2").value().has_value());
}

// Follows a ban through its whole life: the sessions of the banned player end, the other player's
// stays, new ones are refused, and lifting the ban admits new sessions without reviving old ones.
TEST_P(StorageTest, ABanEndsEverySessionOfThePlayerAndRefusesNewOnes) {
  const auto banned = player("00000000000000A1");
  const auto other = player("00000000000000B2");
  ASSERT_TRUE(s().insertSession({"a1", banned, "HILO", 5, 0}).ok());
  ASSERT_TRUE(s().insertSession({"a2", banned, "HILO", 6, 0}).ok());
  ASSERT_TRUE(s().insertSession({"b1", other, "HILO", 5, 0}).ok());
  // Taken before the ban, since only the growth of the epoch is promised, not its value. Both the
  // ban and its lifting have to raise it.
  const auto before = s().revocationEpoch().value();
  EXPECT_FALSE(s().isBanned(banned).value());
  ASSERT_TRUE(s().setBanned(banned, true, 7).ok());
  EXPECT_TRUE(s().isBanned(banned).value());
  EXPECT_FALSE(s().isBanned(other).value());
  EXPECT_GT(s().revocationEpoch().value(), before);
  EXPECT_FALSE(s().findSession("a1").value().has_value());
  EXPECT_FALSE(s().findSession("a2").value().has_value());
  EXPECT_TRUE(s().findSession("b1").value().has_value());
  EXPECT_EQ(codeOf(s().insertSession({"a3", banned, "HILO", 8, 0})), ErrorCode::PlayerBanned);
  // The refusal must come without a stored row, or the session would start working once the ban is
  // lifted.
  EXPECT_FALSE(s().findSession("a3").value().has_value());
  EXPECT_EQ(codeOf(s().setBanned("00000000000000FF", true, 7)), ErrorCode::AccountNotFound);

  const auto banEpoch = s().revocationEpoch().value();
  ASSERT_TRUE(s().setBanned(banned, false, 9).ok());
  EXPECT_FALSE(s().isBanned(banned).value());
  EXPECT_GT(s().revocationEpoch().value(), banEpoch);
  ASSERT_TRUE(s().insertSession({"a4", banned, "HILO", 10, 0}).ok());
  EXPECT_TRUE(s().findSession("a4").value().has_value());
  // Sessions ended by the ban stay ended after it is lifted; the player has to sign in again.
  EXPECT_FALSE(s().findSession("a1").value().has_value());
}

// The last field of a session is its expiry. At time 200 the five sessions ending at 100 and the
// one ending at 200 are due, six in all. The one ending at 201 is not, and an expiry of 0 means
// the session never ends.
TEST_P(StorageTest, ExpiredSessionsAreDeletedInBoundedBatches) {
  const auto p = player();
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(s().insertSession({"old" + std::to_string(i), p, "HILO", 1, 100}).ok());
  ASSERT_TRUE(s().insertSession({"due", p, "HILO", 1, 200}).ok());
  ASSERT_TRUE(s().insertSession({"later", p, "HILO", 1, 201}).ok());
  ASSERT_TRUE(s().insertSession({"forever", p, "HILO", 1, 0}).ok());
  // Six due sessions with at most four a call come out as 4, then 2, then 0. A caller can
  // therefore repeat until nothing is left without one long delete.
  EXPECT_EQ(s().deleteExpiredSessions(200, 4).value(), 4);
  EXPECT_EQ(s().deleteExpiredSessions(200, 4).value(), 2);
  EXPECT_EQ(s().deleteExpiredSessions(200, 4).value(), 0);
  EXPECT_FALSE(s().findSession("due").value().has_value());
  EXPECT_TRUE(s().findSession("later").value().has_value());
  EXPECT_TRUE(s().findSession("forever").value().has_value());
}

TEST_P(StorageTest, SharedCallBucketsTakeABurstThenRefillAtTheirRate) {
  // Null means that this kind keeps no shared buckets, so there is nothing to test for it.
  CallBuckets* buckets = s().callBuckets();
  if (buckets == nullptr) GTEST_SKIP() << GetParam() << " counts calls in the server's memory";
  // One call every two seconds: the calls after the pause may take up to 1.8 s on a busy
  // machine before a second one would have come back.
  constexpr std::int64_t kEvery = 2'000'000;
  std::vector<bool> taken;
  for (int i = 0; i < 3; ++i) taken.push_back(buckets->takeCall("k", kEvery, 2).value());
  EXPECT_TRUE(buckets->takeCall("other", kEvery, 2).value());
  std::this_thread::sleep_for(std::chrono::microseconds(kEvery * 11 / 10));
  for (int i = 0; i < 2; ++i) taken.push_back(buckets->takeCall("k", kEvery, 2).value());
  // A burst of 2 lets two calls through and refuses the third. The pause of 2.2 s brings back one
  // call, so the next passes and the one after it is refused.
  EXPECT_EQ(taken, (std::vector<bool>{true, true, false, true, false}));
  // Only "other" has filled up again.
  EXPECT_EQ(buckets->deleteFullBuckets(100).value(), 1);
  // Still refused after the sweep: had the half-empty bucket been deleted too, the key would start
  // over with a full burst.
  EXPECT_FALSE(buckets->takeCall("k", kEvery, 2).value());
}

// Starting from 0, CO goes to 5, then -2, then the maximum less 2, then the maximum itself, where
// one more is refused. The sum must therefore be checked in a wider type than the one stored.
TEST_P(StorageTest, DeltasStayInTheInt32RangeWithOneLedgerRowEach) {
  const auto p = player();
  EXPECT_EQ(s().applyDelta(p, "CO", 5, reason::kAdd, 1).value(), 5);
  EXPECT_EQ(s().applyDelta(p, "CO", -7, reason::kSubtract, 1).value(), -2);
  EXPECT_EQ(s().applyDelta(p, "CO", kMax, reason::kAdd, 1).value(), kMax - 2);
  EXPECT_EQ(s().applyDelta(p, "CO", 2, reason::kAdd, 1).value(), kMax);
  EXPECT_EQ(codeOf(s().applyDelta(p, "CO", 1, reason::kAdd, 1)), ErrorCode::BalanceOutOfRange);
  EXPECT_EQ(s().setBalance(p, "CO", kMin, reason::kAdminGrant, 1).value(), kMin);
  EXPECT_EQ(codeOf(s().applyDelta(p, "CO", -1, reason::kSubtract, 1)),
            ErrorCode::BalanceOutOfRange);
  // A delta never creates a code. An unknown player has no balance either and gets the same answer
  // as an unknown code.
  EXPECT_EQ(codeOf(s().applyDelta(p, "XX", 1, reason::kAdd, 1)), ErrorCode::CurrencyNotFound);
  EXPECT_EQ(codeOf(s().applyDelta("FFFFFFFFFFFFFFFF", "CO", 1, reason::kAdd, 1)),
            ErrorCode::CurrencyNotFound);
  EXPECT_EQ(s().balances(p).value().at("CO"), kMin);
  // Three adds and one subtract were accepted; the refused ones left no row.
  EXPECT_EQ(ledgerRows(p, reason::kAdd), 3u);
  EXPECT_EQ(ledgerRows(p, reason::kSubtract), 1u);
  auto last = s().ledger(p).value().back();
  EXPECT_EQ(last.reason, reason::kAdminGrant);
  // From the maximum down to the minimum is -4294967295, which does not fit in 32 bits, so the
  // ledger's delta has to be 64 bits wide.
  EXPECT_EQ(last.delta, std::int64_t{kMin} - kMax);
  EXPECT_EQ(last.balance, kMin);
}

TEST_P(StorageTest, ConcurrentDeltasOnOneBalanceAreNeverLost) {
  const auto p = player();
  constexpr int kThreads = 8;
  constexpr int kEach = 100;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        // The amounts differ between threads and signs are mixed, so a lost update shifts the sum.
        const std::int64_t delta = (i % 2 == 0) ? t + 3 : -1;
        if (!s().applyDelta(p, "CO", delta, reason::kAdd, 1).ok()) ++failures;
      }
    });
  for (auto& t : threads) t.join();
  std::int64_t expected = 0;
  // Each thread adds t + 3 fifty times and takes 1 fifty times. Thread 0 contributes 150 - 50 =
  // 100, and all eight together 2200.
  for (int t = 0; t < kThreads; ++t) expected += (kEach / 2) * (t + 3) - kEach / 2;
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(s().balances(p).value().at("CO"), expected);
  EXPECT_EQ(ledgerRows(p, reason::kAdd), std::size_t{kThreads * kEach});
}

// The coins' real rate, whose fractions make the edges: an exact fill, one coin past, the cap.
CreditCeiling coinCeiling() {
  CreditCeiling c;
  // About 3.083 coins a second: 36 s fill exactly 111, while one second fills 3 and a fraction
  // that is carried over.
  c.perSecond = 11100.0 / 3600;
  c.start = 400;
  // One day's fill, 11100 * 24 = 266400 coins, is the most the bucket holds however long the
  // player stays away.
  c.capacity = c.perSecond * 86400;
  c.origin = 1000;  // the account's creation
  return c;
}

TEST_P(StorageTest, CreditsUnderACeilingTakeWhatTheBucketHoldsToTheCoin) {
  const auto p = player();
  const CreditCeiling c = coinCeiling();
  struct Case {
    UnixSeconds at;
    std::int64_t amount;
    bool taken;
  };
  // One bucket run through in order.
  const Case cases[] = {
      {1000, 400, true},               // a fresh account's start, all at once
      {1000, 1, false},                // one coin past
      {1036, 112, false},              // 36 s fill 111: one past
      {1036, 111, true},               // the exact fill
      {1036, 1, false},                //
      {1037, 3, true},                 // 3.08 filled
      {1037, 1, false},                // 0.08 left
      {1038, 4, false},                // 3.17: a fraction does not make a coin
      {1038, 3, true},                 //
      {1037 + 200000, 266401, false},  // long away: one day's worth at most
      {1037 + 200000, 266400, true},   //
      {1037 + 200000, 1, false},       //
  };
  // Empty until the first credit is taken. From then on it carries the bucket's state, and a
  // refused credit must leave it as it was.
  std::optional<std::int64_t> mark;
  std::int64_t expected = 0;
  for (const auto& k : cases) {
    // The store and the bucket's own arithmetic agree at every edge.
    auto next = takeFromBucket(c, mark, k.amount, k.at);
    // ASSERT, not EXPECT: later cases build on the mark left here, so after one mismatch the rest
    // would mean nothing.
    ASSERT_EQ(next.has_value(), k.taken) << k.at << " " << k.amount;
    if (next) mark = next;
    auto r = s().applyDelta(p, "CO", k.amount, reason::kAdd, k.at, nullptr, &c);
    // codeOf answers NotFound for a success.
    EXPECT_EQ(codeOf(r), k.taken ? ErrorCode::NotFound : ErrorCode::CreditRefused)
        << k.at << " " << k.amount;
    if (k.taken) expected += k.amount;
  }
  // A refusal changes nothing and writes no row.
  EXPECT_EQ(s().balances(p).value().at("CO"), expected);
  // The five taken credits are 400, 111, 3, 3 and 266400, which make 266917.
  EXPECT_EQ(ledgerRows(p, reason::kAdd), 5u);
  // Debits pass no ceiling; a credit the range refuses says so, not that it was earned too fast.
  EXPECT_EQ(s().applyDelta(p, "CO", -5, reason::kSubtract, 1038).value(), expected - 5);
  // setBalance takes no ceiling, so an operator's grant neither is refused by the bucket nor draws
  // from it.
  ASSERT_TRUE(s().setBalance(p, "CO", kMax, reason::kAdminGrant, 1038).ok());
  // This is 100000 s after the last credit, more than the day a full refill takes, so the bucket
  // would allow the coin and only the range stands in the way.
  EXPECT_EQ(codeOf(s().applyDelta(p, "CO", 1, reason::kAdd, 1037 + 300000, nullptr, &c)),
            ErrorCode::BalanceOutOfRange);
  EXPECT_EQ(codeOf(s().applyDelta(p, "XX", 1, reason::kAdd, 1038, nullptr, &c)),
            ErrorCode::CurrencyNotFound);
  // A code set once from zero, with no bucket.
  CreditCeiling once;
  once.onlyFromZero = true;
  // The code has to exist before it can be credited, even at zero. The first credit then moves it
  // from 0 to 3, and the next finds it no longer at zero.
  ASSERT_TRUE(s().setBalance(p, "CT", 0, reason::kAdminGrant, 1038).ok());
  EXPECT_EQ(s().applyDelta(p, "CT", 3, reason::kAdd, 1038, nullptr, &once).value(), 3);
  EXPECT_EQ(codeOf(s().applyDelta(p, "CT", 1, reason::kAdd, 1038, nullptr, &once)),
            ErrorCode::CreditRefused);
}

// 400 credits of 1 race for a bucket of 100. Checking the bucket and adding to the balance must be
// one step in the store, or two callers could both take the last coin.
TEST_P(StorageTest, RacingCreditsNeverTakeMoreThanTheBucketHolds) {
  const auto p = player();
  CreditCeiling c;
  c.perSecond = 1e-9;  // hardly fills: the start is all there is
  c.start = 100;
  c.capacity = 100;
  c.origin = 1000;
  constexpr int kThreads = 16;
  constexpr int kEach = 25;
  std::atomic<int> taken{0};
  std::atomic<int> unexpected{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        // Half the callers keyed, whose writes take a transaction of their own.
        KeyedWrite keyed{"k" + std::to_string(t) + "-" + std::to_string(i), "add",
                         [](const WriteOutcome&) { return std::string("{}"); }};
        auto r = s().applyDelta(p, "CO", 1, reason::kAdd, 2000, t % 2 ? &keyed : nullptr, &c);
        if (r.ok()) {
          ++taken;
        } else if (r.error().code != ErrorCode::CreditRefused) {
          ++unexpected;
        }
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(unexpected.load(), 0);
  EXPECT_EQ(taken.load(), 100);
  EXPECT_EQ(s().balances(p).value().at("CO"), 100);
  EXPECT_EQ(ledgerRows(p, reason::kAdd), 100u);
}

// Unlike a delta, setting a balance creates a missing code and counts it as zero before, so the
// ledger's delta is the full 42.
TEST_P(StorageTest, SetBalanceNeedsAPlayerAndMayCreateACode) {
  const auto p = player();
  EXPECT_EQ(codeOf(s().setBalance("FFFFFFFFFFFFFFFF", "CO", 1, reason::kAdminGrant, 1)),
            ErrorCode::AccountNotFound);
  EXPECT_EQ(s().setBalance(p, "NEW", 42, reason::kAdminGrant, 1).value(), 42);
  EXPECT_EQ(s().balances(p).value().at("NEW"), 42);
  EXPECT_EQ(s().ledger(p).value().back().delta, 42);
}

PurchaseRecord buy(const std::string& player, const std::string& id, std::int32_t price) {
  return PurchaseRecord{id, player, "item", price, "CO", 7};
}

TEST_P(StorageTest, PurchasesDeductOnlyWhatIsThere) {
  const auto p = player();
  // The refused purchase keeps nothing, so its id P1 is free for the purchase that succeeds below.
  EXPECT_EQ(codeOf(s().purchase(buy(p, "P1", 1))), ErrorCode::InsufficientFunds);
  ASSERT_TRUE(s().setBalance(p, "CO", 2500, reason::kAdminGrant, 1).ok());
  EXPECT_EQ(s().purchase(buy(p, "P1", 2000)).value(), 500);
  EXPECT_EQ(codeOf(s().purchase(buy(p, "P2", 501))), ErrorCode::InsufficientFunds);
  EXPECT_EQ(s().purchase(buy(p, "P3", 500)).value(), 0);
  // Even a price of 0 needs an existing balance in the currency.
  PurchaseRecord unknown = buy(p, "P4", 0);
  unknown.currency = "XX";
  EXPECT_EQ(codeOf(s().purchase(unknown)), ErrorCode::CurrencyNotFound);
  EXPECT_EQ(s().balances(p).value().at("CO"), 0);
  EXPECT_EQ(ledgerRows(p, reason::kPurchase), 2u);
  EXPECT_EQ(s().ledger(p).value().back().ref, "P3");
}

// 20000 coins pay for ten purchases of 2000. Of 32 racing buyers exactly 22 are refused and the
// balance ends at 0, never below.
TEST_P(StorageTest, RacingPurchasesNeverOverdraw) {
  const auto p = player();
  ASSERT_TRUE(s().setBalance(p, "CO", 10 * 2000, reason::kAdminGrant, 1).ok());
  std::atomic<int> bought{0};
  std::atomic<int> refused{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 32; ++i)
    threads.emplace_back([&, i] {
      auto r = s().purchase(buy(p, "R" + std::to_string(i), 2000));
      if (r.ok()) ++bought;
      if (!r.ok() && r.error().code == ErrorCode::InsufficientFunds) ++refused;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(bought.load(), 10);
  EXPECT_EQ(refused.load(), 22);
  EXPECT_EQ(s().balances(p).value().at("CO"), 0);
}

// The id and the purchase are left blank because the store fills them in: it numbers the payout
// and ties it to one of the player's purchases.
PayoutRecord payout(const std::string& player) {
  return PayoutRecord{0, player, "", "paypal", R"({"a":"b"})", "pending", 9, "", 0, "", 0, ""};
}

TEST_P(StorageTest, EachPurchaseCarriesAtMostOnePayout) {
  const auto p = player();
  EXPECT_EQ(codeOf(s().insertPayout(payout(p))), ErrorCode::NoPurchaseToPayOut);
  ASSERT_TRUE(s().setBalance(p, "CO", 100, reason::kAdminGrant, 1).ok());
  ASSERT_TRUE(s().purchase(buy(p, "P1", 10)).ok());
  ASSERT_TRUE(s().purchase(buy(p, "P2", 10)).ok());
  auto first = s().insertPayout(payout(p));
  auto second = s().insertPayout(payout(p));
  ASSERT_TRUE(first.ok() && second.ok());
  // Purchases are used up in the order they were bought, one payout for each, so a third payout
  // finds none left.
  EXPECT_EQ(first->purchaseId, "P1");
  EXPECT_EQ(second->purchaseId, "P2");
  EXPECT_EQ(codeOf(s().insertPayout(payout(p))), ErrorCode::NoPurchaseToPayOut);
  // Another player's purchases do not count: this one has bought nothing and is refused.
  const auto other = player("00000000000000A2");
  EXPECT_EQ(codeOf(s().insertPayout(payout(other))), ErrorCode::NoPurchaseToPayOut);
  ASSERT_TRUE(s().markPayout(first->id, PayoutMove{"paid", 10}).ok());
  EXPECT_EQ(codeOf(s().markPayout(999999, PayoutMove{"paid", 10})), ErrorCode::NotFound);
  EXPECT_EQ(s().payouts(PayoutFilter{}).value().size(), 2u);
  auto pending = s().payouts(PayoutFilter{std::string("pending")}).value();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].purchaseId, "P2");
  EXPECT_EQ(pending[0].fields, R"({"a":"b"})");
}

TEST_P(StorageTest, PayoutsMoveForwardAndARejectionRefundsOnce) {
  const auto p = player();
  ASSERT_TRUE(s().setBalance(p, "CO", 100, reason::kAdminGrant, 1).ok());
  ASSERT_TRUE(s().purchase(buy(p, "P1", 10)).ok());
  ASSERT_TRUE(s().purchase(buy(p, "P2", 20)).ok());
  // A check refusing the purchase refuses the payout and stores nothing.
  const PayoutCheck refuse = [](const PurchaseRecord& bought) -> std::optional<Error> {
    return Error{ErrorCode::PayoutDoesNotMatchPurchase, bought.purchaseId};
  };
  EXPECT_EQ(codeOf(s().insertPayout(payout(p), nullptr, &refuse)),
            ErrorCode::PayoutDoesNotMatchPurchase);
  EXPECT_TRUE(s().payouts(PayoutFilter{}).value().empty());
  auto inReview = payout(p);
  inReview.status = "review";
  auto first = s().insertPayout(inReview);
  ASSERT_TRUE(first.ok());
  // The item and price are copied from the purchase; the caller did not send them.
  EXPECT_EQ(first->itemId, "item");
  EXPECT_EQ(first->price, 10);
  auto second = s().insertPayout(payout(p));
  ASSERT_TRUE(second.ok());

  // A payout in review has to be moved to pending before it can be paid. Moving it to pending a
  // second time succeeds and changes nothing.
  EXPECT_EQ(codeOf(s().markPayout(first->id, {"paid", 5})), ErrorCode::PayoutNotApproved);
  EXPECT_EQ(s().markPayout(first->id, {"pending", 5}).value().status, "pending");
  EXPECT_EQ(s().markPayout(first->id, {"pending", 5}).value().status, "pending");
  // Racing rejections: one refunds, the others find it final.
  std::atomic<int> rejected{0};
  std::atomic<int> final{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      auto r = s().markPayout(first->id, {"rejected", 6});
      // 100 less purchases of 10 and 20 leaves 70, and the refund of 10 makes 80. A second refund
      // would show 90.
      if (r.ok() && r->refunded == 10 && r->balance == 80) ++rejected;
      if (!r.ok() && r.error().code == ErrorCode::PayoutIsFinal) ++final;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(rejected.load(), 1);
  EXPECT_EQ(final.load(), 7);
  EXPECT_EQ(s().balances(p).value().at("CO"), 80);
  ASSERT_EQ(ledgerRows(p, reason::kPayoutRefund), 1u);
  const auto refund = s().ledger(p).value().back();
  EXPECT_EQ(refund.delta, 10);
  EXPECT_EQ(refund.ref, "P1");
  // The refund is entered at the time of the rejection, under the id of the purchase it gives
  // back.
  EXPECT_EQ(refund.time, 6);
  // A paid payout is never rejected, so nothing comes back for it.
  ASSERT_TRUE(s().markPayout(second->id, {"paid", 7}).ok());
  EXPECT_EQ(codeOf(s().markPayout(second->id, {"rejected", 8})), ErrorCode::PayoutIsFinal);
  EXPECT_EQ(codeOf(s().markPayout(first->id, {"paid", 8})), ErrorCode::PayoutIsFinal);
  EXPECT_EQ(s().balances(p).value().at("CO"), 80);
  EXPECT_EQ(ledgerRows(p, reason::kPayoutRefund), 1u);

  // Listings filter by status and player and come in pages.
  EXPECT_EQ(s().payouts(PayoutFilter{std::string("rejected")}).value().at(0).id, first->id);
  EXPECT_TRUE(s().payouts(PayoutFilter{std::nullopt, "00000000000000A2"}).value().empty());
  // A page is the last id already seen and a row limit. Starting after id 0 gives the first
  // payout, and passing that payout's id gives the one after it, without repeating it.
  auto page = s().payouts(PayoutFilter{std::nullopt, p, Page{0, 1}}).value();
  ASSERT_EQ(page.size(), 1u);
  auto next = s().payouts(PayoutFilter{std::nullopt, p, Page{page[0].id, 5}}).value();
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0].id, second->id);
  EXPECT_EQ(s().findPayout(second->id).value()->status, "paid");
  EXPECT_FALSE(s().findPayout(999999).value().has_value());
  const auto rows = s().ledger(p).value();
  EXPECT_EQ(s().ledger(p, Page{rows[1].id, 2}).value().front().id, rows[2].id);
}

// The answer is built from the write's own outcome as balance/payout id/purchase id, so the tests
// can read from the stored text which parts the store had filled in.
KeyedWrite keyed(const std::string& key, const std::string& op = "add") {
  return KeyedWrite{key, op, [](const WriteOutcome& o) {
                      return std::to_string(o.balance) + "/" + std::to_string(o.payoutId) + "/" +
                             o.purchaseId;
                    }};
}

TEST_P(StorageTest, AKeyedWriteHappensOnceAndKeepsItsAnswer) {
  const auto p = player();
  const auto other = player("00000000000000A2");
  ASSERT_TRUE(s().setBalance(p, "CO", 100, reason::kAdminGrant, 1).ok());
  const KeyedWrite add = keyed("k-add");
  EXPECT_EQ(s().applyDelta(p, "CO", 5, reason::kAdd, 2, &add).value(), 105);
  // The repeat is refused and not applied again; the first answer is fetched separately through
  // keptAnswer.
  EXPECT_EQ(codeOf(s().applyDelta(p, "CO", 5, reason::kAdd, 2, &add)),
            ErrorCode::IdempotencyKeyReused);
  // Keys belong to a player: the same key used by another one is new, and that player's balance
  // goes from 0 to 5.
  EXPECT_EQ(s().applyDelta(other, "CO", 5, reason::kAdd, 2, &add).value(), 5);
  // A refused write keeps nothing: the key is still free.
  const KeyedWrite buy1 = keyed("k-buy", "purchase");
  EXPECT_EQ(codeOf(s().purchase(buy(p, "P0", 1000), &buy1)), ErrorCode::InsufficientFunds);
  EXPECT_EQ(s().keptAnswer(p, "k-buy").value(), std::nullopt);
  // 105 less 100 leaves 5. The key works because the refused attempt before it was not recorded.
  EXPECT_EQ(s().purchase(buy(p, "P1", 100), &buy1).value(), 5);
  EXPECT_EQ(codeOf(s().purchase(buy(p, "P2", 1), &buy1)), ErrorCode::IdempotencyKeyReused);
  const KeyedWrite pay = keyed("k-pay", "payout");
  auto paid = s().insertPayout(payout(p), &pay);
  ASSERT_TRUE(paid.ok());
  EXPECT_EQ(codeOf(s().insertPayout(payout(p), &pay)), ErrorCode::IdempotencyKeyReused);

  EXPECT_EQ(s().balances(p).value().at("CO"), 5);
  EXPECT_EQ(ledgerRows(p, reason::kAdd), 1u);
  EXPECT_EQ(ledgerRows(p, reason::kPurchase), 1u);
  EXPECT_EQ(s().payouts(PayoutFilter{}).value().size(), 1u);
  const auto kept = [&](const std::string& key) { return s().keptAnswer(p, key).value(); };
  ASSERT_TRUE(kept("k-add") && kept("k-buy") && kept("k-pay"));
  EXPECT_EQ(kept("k-add")->answer, "105/0/");
  EXPECT_EQ(kept("k-buy")->operation, "purchase");
  EXPECT_EQ(kept("k-buy")->answer, "5/0/");
  // A payout changes no balance, so that part of its outcome stays 0 although the player holds 5.
  EXPECT_EQ(kept("k-pay")->answer, "0/" + std::to_string(paid->id) + "/P1");
  // A kept error answer: the first one kept stays.
  ASSERT_TRUE(s().keepAnswer(p, "k-err", {"add", "first"}, 3).ok());
  // The second call succeeds but does not overwrite, so a client that repeats a request gets one
  // unchanging answer.
  ASSERT_TRUE(s().keepAnswer(p, "k-err", {"add", "second"}, 3).ok());
  EXPECT_EQ(kept("k-err")->answer, "first");
}

// All sixteen threads send the same key at once. Recording the key and applying the delta must be
// one transaction: otherwise two could find the key free and both add.
TEST_P(StorageTest, RacingWritesWithOneKeyChangeOnce) {
  const auto p = player();
  const KeyedWrite add = keyed("race");
  std::atomic<int> applied{0};
  std::atomic<int> reused{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 16; ++i)
    threads.emplace_back([&] {
      auto r = s().applyDelta(p, "CO", 1, reason::kAdd, 2, &add);
      if (r.ok()) ++applied;
      if (!r.ok() && r.error().code == ErrorCode::IdempotencyKeyReused) ++reused;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(applied.load(), 1);
  EXPECT_EQ(reused.load(), 15);
  EXPECT_EQ(s().balances(p).value().at("CO"), 1);
}

TEST_P(StorageTest, TitleSettingsAreSetReplacedAndRemoved) {
  ASSERT_TRUE(s().setTitleSetting("HILO", "k", "v1").ok());
  ASSERT_TRUE(s().setTitleSetting("HILO", "k", "v2").ok());
  ASSERT_TRUE(s().setTitleSetting("OTHER", "k", "o").ok());
  EXPECT_EQ(s().titleSettings("HILO").value(), (std::map<std::string, std::string>{{"k", "v2"}}));
  // An empty value removes the setting. The same key under the other title is untouched.
  ASSERT_TRUE(s().setTitleSetting("HILO", "k", "").ok());
  EXPECT_TRUE(s().titleSettings("HILO").value().empty());
  EXPECT_EQ(s().titleSettings("OTHER").value().size(), 1u);
  EXPECT_TRUE(s().ping().ok());
}

// A database an older server made keeps its marks in a table of their own: the next start moves
// them beside their balances, so no player's bucket fills up again.
TEST(PostgresMarks, AnOlderDatabaseKeepsItsPlayersBuckets) {
  const std::string url = postgresUrl();
  if (url.empty()) GTEST_SKIP() << "PostgreSQL is not available (HILO_TEST_PG_URL unset)";
  // The test changes the schema by hand, so it begins from a database that has been reset.
  resetPostgres(url);
  CreditCeiling c;
  // Practically no refill: the four starting credits are all a player can get, and a lost mark
  // would show at once as a credit that is accepted.
  c.perSecond = 1e-9;
  c.start = 4;
  c.capacity = 4;
  c.origin = 1000;
  {
    // The first store creates today's schema and both accounts. Its scope closes before the tables
    // are altered, so no open store works on the old layout.
    PostgresStorage s(url, 1);
    ASSERT_TRUE(s.deviceAccount(account("00000000000000B1", "d1", ""), kOpening, true).ok());
    ASSERT_TRUE(s.deviceAccount(account("00000000000000B2", "d2", ""), kOpening, true).ok());
  }
  {
    // As the older server left it: B1 took its four credits, B2 none.
    PgConnection old(url);
    // Without the record of applied migrations the next start runs them again, including the one
    // that moves the marks.
    old.exec("DROP TABLE schema_migrations");
    old.exec("ALTER TABLE balances DROP COLUMN credit_mark_ms");
    old.exec(
        "INSERT INTO credit_marks(player_id, code, mark_ms) "
        "VALUES ('00000000000000B1', 'CO', 2000000)");
  }
  PostgresStorage s(url, 1);
  // The mark of 2000000 ms is second 2000, the time of this call, so the bucket of B1 is empty. B2
  // had no mark and still gets its four at once.
  EXPECT_EQ(codeOf(s.applyDelta("00000000000000B1", "CO", 1, reason::kAdd, 2000, nullptr, &c)),
            ErrorCode::CreditRefused);
  EXPECT_EQ(s.applyDelta("00000000000000B2", "CO", 4, reason::kAdd, 2000, nullptr, &c).value(), 4);
  PgConnection check(url);
  // The old table must be emptied by the move, so that no mark is kept in two places.
  EXPECT_EQ(check.query("SELECT 1 FROM credit_marks", {}).rows(), 0);
}

// A console session lives `idle` seconds past its last use and `max` past its sign-in at most;
// an ended one is gone for good, and a sign-in sweeps those ended meanwhile.
TEST_P(StorageTest, ConsoleSessionsEndWhenIdleAtTheirLimitAndOnSignOut) {
  // Idle limit 600 s, total limit 1000 s, both counted from the sign-in at 100 until the first
  // use.
  const ConsoleSessionLife life{600, 1000};
  ASSERT_TRUE(s().insertConsoleSession({"busy", "csrf-1", 100, 100}, life, 100).ok());
  ASSERT_TRUE(s().insertConsoleSession({"idle", "csrf-2", 100, 100}, life, 100).ok());
  // Looking a session up is also a use of it: each successful call moves its last use to the given
  // time, so the order of the checks below matters.
  const auto live = [&](const std::string& id, UnixSeconds now) {
    auto found = s().useConsoleSession(id, life, now);
    EXPECT_TRUE(found.ok());
    return found.ok() && found->has_value();
  };
  EXPECT_TRUE(live("busy", 650));
  EXPECT_EQ(s().useConsoleSession("busy", life, 651).value()->csrf, "csrf-1");
  EXPECT_FALSE(live("idle", 700)) << "600 s without a call";
  // The clock is set back on purpose: at 650 the session would still have been within its limit,
  // so only its removal at 700 explains the refusal.
  EXPECT_FALSE(live("idle", 650)) << "an ended session does not come back";
  EXPECT_TRUE(live("busy", 1099));
  // Used one second earlier, so the idle limit is not what ends it: use extends a session, but
  // never past its total limit.
  EXPECT_FALSE(live("busy", 1100)) << "1000 s after its sign-in";
  ASSERT_TRUE(s().insertConsoleSession({"out", "csrf-3", 2000, 2000}, life, 2000).ok());
  ASSERT_TRUE(s().deleteConsoleSession("out").ok());
  EXPECT_FALSE(live("out", 2001));
  EXPECT_FALSE(live("unknown", 2001));
}

// Runs the whole suite for each storage kind. The kind becomes part of the test's name, where
// gtest accepts only letters, digits and underscores and needs each name to be unique.
INSTANTIATE_TEST_SUITE_P(AllKinds, StorageTest, ::testing::ValuesIn(kStorageKinds),
                         [](const ::testing::TestParamInfo<std::string>& kind) {
                           return kind.param;
                         });

}  // namespace
}  // namespace hilo::server::test
