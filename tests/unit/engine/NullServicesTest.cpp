// Services a host did not set: controllers reach do-nothing ones; a call to a missing backend
// fails between frames with a line in the log instead of leaving its caller waiting.
#include <gtest/gtest.h>

#include "accounts/AuthenticationScript.h"
#include "engine/Engine.h"
#include "platform/Backend.h"
#include "platform/Http.h"
#include "platform/Services.h"
#include "platform/Store.h"
#include "scenes/Scenes.h"
#include "sim/MemoryStore.h"
#include "sim/SimServices.h"

namespace hilo::engine {
namespace {

// An engine is built with just a log set, and controllers then call the services nobody supplied.
// A backend call logs a line and delivers its failure through the caller's own callback in the
// next frame, while a GET logs and stays unanswered. The fixture keeps the event log and the
// service slots, which the engine reads at the time of use, so tests can fill and clear slots
// while it runs.
class Caller : public Behaviour {
 public:
  HILO_BEHAVIOUR(Caller)
  std::vector<std::string> answers;
};

struct NullServicesTest : ::testing::Test {
  // Members are constructed in this order: the log needs the events, and the engine needs the
  // services.
  sim::EventLog events;
  sim::SimLog log{events};
  platform::Services services;
  Engine engine{services};
  Caller* caller = nullptr;

  void SetUp() override {
    // The engine is already built here and still writes to this log.
    services.log = &log;
    engine.registerScene("S", [this](Scene& s) { caller = &s.create("c").add<Caller>(); });
    engine.loadSceneNow("S");
  }
  std::vector<std::string> logLines() const {
    std::vector<std::string> out;
    for (const auto& e : events.events())
      if (e.kind == "log") out.push_back(e.text);
    return out;
  }
};

TEST_F(NullServicesTest, AMissingBackendFailsInTheNextFrameAndAMissingHttpClientSendsNothing) {
  auto s = engine.services();
  s.backend.getInventory(
      caller->lifetime(), [this](const platform::Balances&) { caller->answers.push_back("ok"); },
      [this](const platform::BackendError& e) { caller->answers.push_back(e.code); });
  s.http.get(caller->lifetime(), "http://127.0.0.1:9/", [this](const platform::HttpGetResult& r) {
    caller->answers.push_back(r.ok ? "ok" : r.error);
  });
  EXPECT_TRUE(caller->answers.empty()) << "answered inside the call";
  // Both lines are written inside the calls themselves, before a frame has run.
  EXPECT_EQ(logLines(), (std::vector<std::string>{"no backend is set: getInventory fails",
                                                  "no HTTP client is set: a GET is not sent"}));
  engine.frame(1.0 / 60);
  // The GET's callback stays silent: without a client it gets neither an answer nor an error.
  EXPECT_EQ(caller->answers, std::vector<std::string>{"NoBackend"});
}

TEST_F(NullServicesTest, ASlotSetAfterTheEngineIsBuiltIsUsedAndAClearedOneReadsAsNone) {
  EXPECT_EQ(engine.services().store.getInt("k", 7), 7);  // nothing is kept
  sim::MemoryStore store;
  services.store = &store;
  engine.services().store.setInt("k", 3);
  EXPECT_EQ(store.getInt("k", 0), 3);
  // The store is local and the fixture's engine outlives it, so the slot must not keep pointing at
  // it.
  services.store = nullptr;
  EXPECT_EQ(engine.services().store.getInt("k", 7), 7);
}

TEST_F(NullServicesTest, ALoginWithNoBackendEndsOnTheFailurePageNotOnPleaseWait) {
  scenes::registerScenes(engine);
  engine.loadSceneNow("AuthenticationScene");
  engine.runStarts();
  auto* auth = engine.scene()->findObjectOfType<game::AuthenticationScript>();
  ASSERT_NE(auth, nullptr);
  auth->LoginButton();
  EXPECT_TRUE(auth->Please_Wait_Page->activeInHierarchy());
  // 240 frames are four simulated seconds, time for the failure to arrive and the pages to change.
  for (int i = 0; i < 4 * 60; ++i) engine.frame(1.0 / 60);
  EXPECT_FALSE(auth->Please_Wait_Page->activeInHierarchy());
  EXPECT_TRUE(auth->Login_Email_And_Password_Incorrect_Page->activeInHierarchy());
  const auto lines = logLines();
  // Ties the failure page to the missing backend and not to some other reason for refusing the
  // login.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "no backend is set: loginWithEmail fails"),
            lines.end());
}

}  // namespace
}  // namespace hilo::engine
