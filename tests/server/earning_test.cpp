// The earning rules over memory: which credits pass, the ceiling's bucket, and what a refusal
// leaves behind.
#include <gtest/gtest.h>

#include "server/domain/backend.h"
#include "server/storage/memory_storage.h"

namespace hilo::server::test {
namespace {

// Flattens a result to one string, "ok" or the error's name, so a table row can hold the expected
// outcome as text and a failed comparison prints the name.
template <typename T>
std::string outcome(const Result<T>& r) {
  return r.ok() ? "ok" : std::string(errorName(r.error().code));
}

// With 2 a second and a start of 10, the take of 10 at time 1000 leaves nothing, and three seconds
// later 2 * 3 = 6 are there. After 200000 seconds the fill would be 400000, but the capacity holds
// it at 2 * 86400 = 172800.
TEST(CreditBucket, FillsFromTheStartAndHoldsADay) {
  CreditCeiling c;
  c.perSecond = 2;
  c.start = 10;
  c.capacity = 2 * 86400.0;
  c.origin = 1000;
  struct Case {
    UnixSeconds at;
    std::int64_t amount;
    bool taken;
  };
  // One bucket run through in order: the start, the fill, the cap of one day.
  const Case cases[] = {
      {1000, 10, true},               // the start at creation
      {1000, 1, false},               // empty
      {1003, 6, true},                // three seconds filled six
      {1003, 1, false},               //
      {1003 + 200000, 172800, true},  // long away: one day's worth at most
      {1003 + 200000, 1, false},      //
  };
  // The bucket's whole state between calls, empty until the first accepted take. A refused take
  // returns no value and the old mark stays, so being refused costs the bucket nothing.
  std::optional<std::int64_t> mark;
  for (const auto& k : cases) {
    auto next = takeFromBucket(c, mark, k.amount, k.at);
    EXPECT_EQ(next.has_value(), k.taken) << k.at << " " << k.amount;
    if (next) mark = next;
  }
}

class EarningTest : public ::testing::Test {
 protected:
  EarningTest() : clock_(1767225600), backend_(storage_, titles_, clock_, options()) {}
  static BackendOptions options() {
    BackendOptions o;
    o.passwordCost = PasswordCost::Minimum;
    o.earningRules = true;
    return o;
  }
  // Remembers the player in player_, which ledgerRows() and signals() read, so a test logs in
  // before it calls either. A second login from the same device reaches the same account with a
  // new session.
  std::string login(const std::string& device = "dev") {
    auto l = backend_.loginWithDevice({"HILO", device, true}).value();
    player_ = l.playerId;
    return l.session;
  }
  std::size_t ledgerRows() { return backend_.ledger(player_).value().size(); }
  std::vector<FraudSignal> signals() { return backend_.signals(player_, {0, 100000}).value(); }

  // Declared before backend_ because members are built in this order: the backend's constructor is
  // handed the storage, the titles and the clock, and they must also outlive it.
  MemoryStorage storage_;
  TitleRegistry titles_;
  ManualClock clock_;
  Backend backend_;
  std::string player_;
};

TEST_F(EarningTest, AmountsTheGameNeverSendsAreRefusedAndRecorded) {
  const std::string s = login();
  // An hour for the ceiling to fill, so that the rows below turn on their amounts and not on what
  // a new account may take at once.
  clock_.advance(3600);
  const auto rows = ledgerRows();
  struct Case {
    const char* code;
    std::int64_t amount;
    const char* expected;
  };
  const Case cases[] = {
      {"CO", 2000000000, "CreditRefused"},
      {"CO", 256, "CreditRefused"},
      {"CO", 255, "ok"},
      {"CO", 1, "ok"},
      {"ST", 16, "CreditRefused"},
      {"ST", 4, "CreditRefused"},
      {"ST", 15, "ok"},
      {"CP", 2, "CreditRefused"},
      {"RP", 100, "ok"},
      {"NU", 2, "CreditRefused"},
      {"CO", 0, "ok"},
  };
  int refused = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(backend_.addCurrency(s, c.code, c.amount)), c.expected)
        << c.code << " " << c.amount;
    refused += std::string(c.expected) == "CreditRefused";
  }
  // The two accepted CO amounts, 255 + 1; the refused ones left the balance alone.
  EXPECT_EQ(backend_.inventory(s).value().at("CO"), 256);
  // Accepted changes only: a refusal and a change of 0 write nothing.
  EXPECT_EQ(ledgerRows(), rows + 4);
  const auto kept = signals();
  ASSERT_EQ(kept.size(), static_cast<std::size_t>(refused));
  EXPECT_EQ(kept[0].call, "currency/add CO 2000000000");
  EXPECT_EQ(kept[0].playerId, player_);
  EXPECT_EQ(kept[0].time, clock_.now());
}

TEST_F(EarningTest, TheCeilingHoldsBackBurstsOfHonestAmounts) {
  const std::string s = login();
  int accepted = 0;
  for (int i = 0; i < 1000; ++i) accepted += backend_.addCurrency(s, "CO", 1).ok();
  EXPECT_EQ(accepted, 400);  // a new account's start, nothing more
  clock_.advance(60);
  accepted = 0;
  for (int i = 0; i < 1000; ++i) accepted += backend_.addCurrency(s, "CO", 1).ok();
  // The first burst emptied the bucket, so this is a minute's fill alone, just over three a
  // second.
  EXPECT_EQ(accepted, 185);  // a minute of the fastest play
  // Spending is never refused, not even past zero.
  EXPECT_EQ(outcome(backend_.subtractCurrency(s, "CO", 5000)), "ok");
  EXPECT_EQ(outcome(backend_.subtractCurrency(s, "ST", 100)), "ok");
  // Each refused credit is recorded: 600 of the first thousand and 815 of the second. The two
  // subtractions add none.
  EXPECT_EQ(signals().size(), 1415u);
}

TEST_F(EarningTest, TheTierIsSetOnceFromZero) {
  const std::string s = login();
  EXPECT_EQ(outcome(backend_.addCurrency(s, "CT", 5)), "CreditRefused");
  EXPECT_EQ(outcome(backend_.addCurrency(s, "CT", 3)), "ok");
  EXPECT_EQ(outcome(backend_.addCurrency(s, "CT", 1)), "CreditRefused");
  // Thirty days and a new session change nothing: what refuses the credit is the tier already
  // standing at 3, not a bucket that time would refill.
  clock_.advance(86400 * 30);
  const std::string later = login();
  EXPECT_EQ(outcome(backend_.addCurrency(later, "CT", 1)), "CreditRefused");
  EXPECT_EQ(backend_.inventory(later).value().at("CT"), 3);
}

// The repeat under "k1" gets the same refusal back, but it is not a second attempt, so a client
// that retries does not pile up signals.
TEST_F(EarningTest, ARefusalKeptUnderItsKeyIsRecordedOnce) {
  const std::string s = login();
  EXPECT_EQ(outcome(backend_.addCurrency(s, "CO", 9999, "k1")), "CreditRefused");
  EXPECT_EQ(outcome(backend_.addCurrency(s, "CO", 9999, "k1")), "CreditRefused");
  EXPECT_EQ(signals().size(), 1u);
}

TEST_F(EarningTest, VerifiedVideosPayOutsideTheBucketWhichNoLongerCarriesThem) {
  const std::string s = login();
  for (const char* f : {"bonus", "video_offer_1", "video_offer_2"})
    ASSERT_TRUE(backend_.setTitleSetting("HILO", verificationSetting(f), "true").ok());
  // Coins without a view still come from the bucket, now started at 390 (the video offers' 10
  // left it) and filling at 11100 - 5320 an hour.
  const char* expected[] = {"ok", "ok", "ok", "CreditRefused"};
  for (const char* e : expected) EXPECT_EQ(outcome(backend_.addCurrency(s, "CO", 100)), e);
  EXPECT_EQ(outcome(backend_.addCurrency(s, "CO", 90)), "ok");
  clock_.advance(60);  // 96 coins of the smaller fill; the full rate would have given 185
  EXPECT_EQ(outcome(backend_.addCurrency(s, "CO", 97)), "CreditRefused");
  EXPECT_EQ(outcome(backend_.addCurrency(s, "CO", 96)), "ok");

  // A bonus view pays its 100 with the bucket empty; a hearts view pays no bonus.
  ASSERT_TRUE(storage_.insertVerifiedView({"b1", player_, "bonus", clock_.now(), 0}).value());
  ASSERT_TRUE(storage_.insertVerifiedView({"s1", player_, "stamina", clock_.now(), 0}).value());
  EXPECT_EQ(outcome(backend_.addCurrency(s, "CO", 100)), "ok");
  EXPECT_EQ(outcome(backend_.addCurrency(s, "CO", 100)), "CreditRefused");
  EXPECT_EQ(backend_.ledger(player_).value().back().ref, "view:b1");
  // A view pays only within its window.
  ASSERT_TRUE(
      storage_.insertVerifiedView({"o1", player_, "video_offer_2", clock_.now(), 0}).value());
  clock_.advance(3601);
  EXPECT_EQ(outcome(backend_.addCurrency(s, "CO", 5)), "ok");  // from the refilled bucket
  EXPECT_EQ(backend_.ledger(player_).value().back().ref, "");
  const auto views = backend_.verifiedViews(player_).value();
  ASSERT_EQ(views.size(), 3u);
  for (const auto& v : views) EXPECT_EQ(v.used != 0, v.transactionId == "b1") << v.transactionId;
  // The review counts the video-sized credits that spent no view: three bonuses' 100 and the
  // video offer's 5 from the bucket; the viewed bonus is not among them.
  PayoutReview review(storage_, clock_);
  auto summary = review.summarize(storage_.findAccount(player_).value().value(),
                                  *titles_.find("HILO"), clock_.now());
  ASSERT_TRUE(summary.ok());
  EXPECT_EQ(summary->videoCreditsWithoutView, 4);
  EXPECT_EQ(summary->verifiedViews, 3);
  EXPECT_EQ(summary->partnerInstalls, 0);
}

TEST_F(EarningTest, RulesOffAcceptWhatFitsInt32AndTitleFilesSetTheirOwn) {
  const std::string s = login();
  // Switched on the running backend after the login: the same CO amount that the rules refuse now
  // passes, being below the int32 maximum of 2147483647.
  backend_.setEarningRules(false);
  EXPECT_EQ(outcome(backend_.addCurrency(s, "CO", 2000000000)), "ok");
  // The parsed titles are examined directly and do not go into backend_. The list [7] admits
  // exactly its own members, so 1 is refused although it is smaller.
  auto titles = parseTitles(
      R"({"id":"T","currencies":{"GO":0},"earning":{"GO":{"amounts":[7],"per_hour":0}}})");
  ASSERT_TRUE(titles.ok());
  EXPECT_TRUE(titles->at("T").earning.at("GO").allows(7));
  EXPECT_FALSE(titles->at("T").earning.at("GO").allows(1));
  EXPECT_EQ(outcome(parseTitles(R"({"id":"T","currencies":{},"earning":{"GO":{"up_to":-1}}})")),
            "InvalidRequest");
}

}  // namespace
}  // namespace hilo::server::test
