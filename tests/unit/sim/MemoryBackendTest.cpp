// The simulated backend's fault injection and call record: failures, holds, counts, arguments,
// and that no password reaches a trace.
#include <gtest/gtest.h>

#include "sim/MemoryBackend.h"
#include "support/MainQueue.h"

namespace hilo::sim {
namespace {

// Each test gets its own backend, whose answers go through queue_ and are seen only after a drain.
class MemoryBackendFaults : public ::testing::Test {
 protected:
  // A failed assertion here makes the framework skip the test body, so tests can rely on device-1
  // being signed in.
  void SetUp() override {
    backend_.post = queue_.poster();
    ASSERT_TRUE(backend_.signInDevice("device-1"));
  }

  // Calls addCurrency CO 1 and gives "ok" or the error code once the queue has run.
  void add(std::vector<std::string>& answers) {
    // The callbacks keep a reference to answers, so the vector must outlive the drain that runs
    // them.
    backend_.addCurrency(
        life_.token(), "CO", 1,
        [&answers](const platform::CurrencyResult& r) {
          answers.push_back("ok " + std::to_string(r.balance));
        },
        [&answers](const platform::BackendError& e) { answers.push_back(e.code); });
  }

  // Members are built in declaration order: clock_ and events_ must stay above backend_, which is
  // constructed from them.
  SimClock clock_;
  EventLog events_;
  MemoryBackend backend_{clock_, events_};
  test::MainQueue queue_;
  platform::Lifetime life_;
};

// A failed call uses up one failure and leaves the balance alone. With fail 1 the three calls
// answer an error, then ok 1 and ok 2, not ok 2 and ok 3.
TEST_F(MemoryBackendFaults, FailuresCountDownAndChangeNothing) {
  struct Case {
    int fail;  // BackendControl::kAlways for always
    std::vector<std::string> answers;
  };
  const Case cases[] = {
      {0, {"ok 1", "ok 2", "ok 3"}},
      {1, {"ServiceUnavailable", "ok 1", "ok 2"}},
      {2, {"ServiceUnavailable", "ServiceUnavailable", "ok 1"}},
      {BackendControl::kAlways, {"ServiceUnavailable", "ServiceUnavailable", "ServiceUnavailable"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("fail " + std::to_string(c.fail));
    // A new backend per case restarts the balance, the call count and the failure setting at their
    // initial values; the fixture's backend_ is not used here.
    MemoryBackend fresh(clock_, events_);
    fresh.post = queue_.poster();
    const std::string player = *fresh.signInDevice("device-1");
    fresh.control.fail(BackendOp::addCurrency, c.fail);
    std::vector<std::string> answers;
    for (int i = 0; i < 3; ++i)
      fresh.addCurrency(
          life_.token(), "CO", 1,
          [&](const platform::CurrencyResult& r) {
            answers.push_back("ok " + std::to_string(r.balance));
          },
          [&](const platform::BackendError& e) { answers.push_back(e.code); });
    EXPECT_TRUE(answers.empty()) << "answers come after the call";
    queue_.drain();
    EXPECT_EQ(answers, c.answers);
    // Failed calls are counted too, so the count is 3 in every case.
    EXPECT_EQ(fresh.control.calls(BackendOp::addCurrency), 3);
    // Each success adds 1 CO, so the number of ok answers must equal the final balance: 1 for fail
    // 2, and 0 for kAlways.
    const int ok = static_cast<int>(std::count_if(answers.begin(), answers.end(),
                                                  [](auto& a) { return a.rfind("ok", 0) == 0; }));
    EXPECT_EQ(fresh.balance(player, "CO"), ok);
  }
}

TEST_F(MemoryBackendFaults, HeldAnswersArriveInOrderOnRelease) {
  std::vector<std::string> answers;
  backend_.control.hold(BackendOp::addCurrency);
  add(answers);
  add(answers);
  queue_.drain();
  EXPECT_TRUE(answers.empty());
  // Other operations are not held.
  bool time = false;
  backend_.getServerTime(
      life_.token(), [&](const platform::TimePoint&) { time = true; },
      [](const platform::BackendError&) {});
  queue_.drain();
  EXPECT_TRUE(time);
  // release hands the held answers back as work without running them. The test posts them itself,
  // in the order given, and they wait for the next drain.
  for (auto& answer : backend_.control.release(BackendOp::addCurrency)) backend_.post(answer);
  EXPECT_TRUE(answers.empty()) << "released answers arrive in the next frame";
  queue_.drain();
  EXPECT_EQ(answers, (std::vector<std::string>{"ok 1", "ok 2"}));
  // Release also ends the hold: this call is answered by a plain drain, and its balance carries on
  // from the two held ones.
  add(answers);
  queue_.drain();
  EXPECT_EQ(answers.back(), "ok 3");
}

TEST_F(MemoryBackendFaults, CallsRecordTheirArgumentsButTracesHidePasswords) {
  // Generic, so that one lambda serves as both the success and the error callback of every
  // operation.
  auto none = [](const auto&) {};
  backend_.registerUser(life_.token(), "Ann", "ann@example.org", "secret-one", false, none, none);
  backend_.loginWithEmail(life_.token(), "ann@example.org", "secret-one", none, none);
  backend_.purchaseItem(life_.token(), "1 USD For Tier 1 Countries", 2000, "CO", none, none);
  queue_.drain();
  using Args = std::vector<std::string>;
  // Arguments are kept as text, with false and 2000 written out. The leading HILO is not passed by
  // the caller; the backend puts it in front for the two account operations.
  EXPECT_EQ(backend_.control.last(BackendOp::registerUser),
            (Args{"HILO", "Ann", "ann@example.org", "secret-one", "false"}));
  EXPECT_EQ(backend_.control.last(BackendOp::loginWithEmail),
            (Args{"HILO", "ann@example.org", "secret-one"}));
  EXPECT_EQ(backend_.control.last(BackendOp::purchaseItem),
            (Args{"1 USD For Tier 1 Countries", "2000", "CO"}));
  EXPECT_FALSE(backend_.control.last(BackendOp::getInventory));
  // The call record keeps the password in clear so that expectations can compare it; the event log
  // must not contain it in any entry.
  for (const auto& e : events_.events())
    EXPECT_EQ(e.text.find("secret-one"), std::string::npos) << e.kind << ": " << e.text;
}

TEST(BackendOps, NamesRoundTrip) {
  // The cast requires the operations to be numbered from 0 to kBackendOps - 1 without gaps.
  for (std::size_t i = 0; i < kBackendOps; ++i) {
    const auto op = static_cast<BackendOp>(i);
    EXPECT_EQ(parseBackendOp(backendOpName(op)), op);
  }
  EXPECT_FALSE(parseBackendOp("getinventory"));
}

}  // namespace
}  // namespace hilo::sim
