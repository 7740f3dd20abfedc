// The backend and http lines of scenarios, run by the real runner: what passes, and what a
// failing line says.
#include <gtest/gtest.h>

#include <sstream>

#include "sim/BackendVerbs.h"
#include "sim/Runner.h"
#include "sim/SimApp.h"
#include "support/MainQueue.h"
#include "support/Verdicts.h"

namespace hilo::sim {
namespace {

using test::verdict;

// The helper puts a "case c" line in front, so the first line of each text is t.scn:2 and the
// second t.scn:3. A balance line creates the account it names, which is why the same expectation
// fails without one. 2147483648 is one more than a 32-bit int holds and counts as malformed.
// Quoting matters to some verbs: rules refuses a quoted on, while http geo takes a quoted fail.
TEST(BackendVerbs, LinesPassOrSayWhy) {
  const test::VerdictCase cases[] = {
      {"backend balance CO 7\nexpect backend CO 7\nexpect backend CO 5..9\nexpect backend ST 10",
       "PASS"},
      {"backend balance CO 7\nexpect backend CO 8", "backend CO: expected \"8\", found \"7\""},
      {"expect backend CO 0", "t.scn:2: backend CO: the device has no account on the backend"},
      {"backend balance XX 1", "backend balance XX: "},
      {"backend balance CO 2147483648", "malformed line: expected `backend balance"},
      {"backend account a@example.org secret1\nbackend balance CO 3 A@Example.org\n"
       "expect backend CO 3 a@example.org\nexpect store SavePlayfabId absent",
       "PASS"},
      {"backend account a@example.org secret1\nbackend account a@example.org secret2",
       "t.scn:3: backend account a@example.org: "},
      {"backend balance CO 3 b@example.org\nexpect backend CO 3 b@example.org", "PASS"},
      {"expect backend CO 0 c@example.org", "the backend has no account of c@example.org"},
      {"backend time 2026-03-01T00:00:00Z\nbackend time 2026-03-01T00:00:00",
       "t.scn:3: malformed line: expected `backend time"},
      {"backend setting Maintenance on", "PASS"},
      {"backend rules on\nbackend rules off", "PASS"},
      {"backend rules maybe", "malformed line: expected `backend rules on|off`"},
      {"backend rules \"on\"", "malformed line"},
      {"backend fail getInventory always\nbackend fail addCurrency 3\nbackend hold purchaseItem\n"
       "backend release purchaseItem",
       "PASS"},
      {"backend fail getinventory", "unknown backend operation \"getinventory\""},
      {"backend fail getInventory -1", "malformed line"},
      {"expect calls getInventory 0\nexpect calls getInventory 0..2", "PASS"},
      {"expect calls getInventory 1", "calls getInventory: expected \"1\", found \"0\""},
      {"expect last addCurrency CO 1", "last addCurrency: it has not been called"},
      {"http probe 100 0 4000\nhttp geo fail\nhttp geo \"fail\"\nhttp post fail\nhttp post ok",
       "PASS"},
      {"http probe -1", "malformed line: expected `http probe"},
      {"http post maybe", "malformed line"},
      {"expect posted /PaypalPayout.php", "expected a post to /PaypalPayout.php, none was made"},
      {"expect no posted", "PASS"},
      {"store text K x\nexpect store K @player", "@player: the device has no account"},
      {"store text K @player", "t.scn:2: @player: the device has no account"},
  };
  test::expectVerdicts(cases);
}

// SavePlayfabId must hold the device's player although loginWithDeviceId was never called, so
// starting in a later scene has to prepare the login itself. Quoted, @player is plain text and is
// stored as written.
TEST(BackendVerbs, StartingInASceneLogsTheDeviceInAndNamesItsPlayer) {
  const std::string v = verdict(
      "device id phone-7\nstart GameScene\nexpect store SavePlayfabId @player\n"
      "expect store SavePlayfabId present\nexpect calls loginWithDeviceId 0\n"
      "backend account a@example.org secret1\nstore text Other @player:a@example.org\n"
      "expect store Other @player:a@example.org\nstore text Literal \"@player\"\n"
      "expect store Literal \"@player\"\n");
  EXPECT_EQ(v.rfind("PASS", 0), 0u) << v;
}

TEST(BackendVerbs, TheBackendClockIsSetAndMovesWithTheApp) {
  SimApp app;
  test::MainQueue queue;
  app.backend.post = queue.poster();
  std::vector<std::string> line = {"backend", "time", "2026-06-01T08:30:00Z"};
  // One flag per word tells whether it was quoted in the scenario; Words needs both lists at the
  // same length.
  std::vector<bool> quoted(line.size(), false);
  // The verb functions return an empty optional on success and the failure text otherwise, so
  // false means the line passed.
  ASSERT_FALSE(backendCommand(app, Words{line, quoted}));
  platform::Lifetime life;
  auto now = [&] {
    std::optional<platform::TimePoint> t;
    // The answer is posted to the queue, not given during the call, so t is still empty until the
    // drain; value() throws if no answer came.
    app.backend.getServerTime(
        life.token(), [&](const platform::TimePoint& v) { t = v; },
        [](const platform::BackendError&) {});
    queue.drain();
    return std::chrono::duration_cast<std::chrono::seconds>(t.value().time_since_epoch()).count();
  };
  // 2026-06-01T08:30:00Z in seconds since the Unix epoch.
  EXPECT_EQ(now(), 1780302600);
  // 90 of the 90.5 seconds show up: 1780302600 + 90 = 1780302690. The cast in now() drops any
  // fraction.
  app.passTime(90.5);  // whole seconds only
  EXPECT_EQ(now(), 1780302690);
}

// Posts can only come from the game; these drive the scripted HTTP directly.
TEST(BackendVerbs, PostedFieldsMatchInOrderWithPlayersAndPresent) {
  SimApp app;
  // With true the account is created if the device has none; the next call passes false and only
  // looks it up.
  ASSERT_TRUE(app.backend.deviceAccount(app.device.id, true));
  const std::string player = *app.backend.deviceAccount(app.device.id, false);
  platform::Lifetime life;
  auto none = [](const platform::HttpPostResult&) {};
  app.http.postForm(life.token(), "http://pay.example/PaypalPayout.php",
                    {{"PlayfabId", player}, {"Email", "a@b.org"}, {"Amount", "1"}}, none);
  // Only the second of the three posts fails, so the record holds a good PaypalPayout, a failed
  // PaytmPayout with a PlayfabId, and a good PaytmPayout with just an Amount of 30.
  app.http.postsFail = true;
  app.http.postForm(life.token(), "http://pay.example/PaytmPayout.php", {{"PlayfabId", player}},
                    none);
  app.http.postsFail = false;
  app.http.postForm(life.token(), "http://pay.example/PaytmPayout.php", {{"Amount", "30"}}, none);

  struct Step {
    std::vector<std::string> words;
    bool passes;
  };
  // Fields that a step does not name are ignored, as Amount is in the first one. The third step
  // finds no match, because the sole PaytmPayout post with a PlayfabId failed. It must not use up
  // the last post, which the fourth step still matches with 30 inside 20..40.
  const Step steps[] = {
      {{"expect", "posted", "/PaypalPayout.php", "PlayfabId=@player", "Email=present"}, true},
      {{"expect", "posted", "/PaypalPayout.php"}, false},                      // matched already
      {{"expect", "posted", "/PaytmPayout.php", "PlayfabId=present"}, false},  // that one failed
      {{"expect", "posted", "/PaytmPayout.php", "Amount=20..40"}, true},
  };
  // Shared by all steps: a match moves it past the matched post, so one post cannot satisfy two
  // expectations.
  std::size_t cursor = 0;
  for (const auto& s : steps) {
    std::vector<bool> quoted(s.words.size(), false);
    auto r = expectPosted(app, Words{s.words, quoted}, cursor);
    EXPECT_EQ(!r.has_value(), s.passes) << s.words[2] << ": " << r.value_or("passed");
  }
  // The last post was matched by the fourth step, so nothing is left after the cursor.
  EXPECT_FALSE(expectNoPosted(app, cursor));
}

}  // namespace
}  // namespace hilo::sim
