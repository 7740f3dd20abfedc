// Stopping a player: a ban ends every session of the player at once, on every server of the
// store, and refuses the player's logins; a new login ends no other session.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/server/support/protocol_client.h"
#include "tests/server/support/shared_servers.h"

namespace hilo::server::test {
namespace {

using nlohmann::json;

// What each session-bearing call answers for a token.
std::vector<std::string> sessionCalls(HttpClient& http, const Player& p) {
  // Reads and a write, in a fixed order that kServed and kEnded match entry by entry. The subtract
  // really takes 1 CO on each pass, from players these tests give none, so a served call changes
  // the balance.
  return {outcome(http.post("/v1/inventory", json::object(), p.token)),
          outcome(http.post("/v1/currency/subtract", {{"code", "CO"}, {"amount", 1}}, p.token)),
          outcome(http.post("/v1/player-info", {{"player_id", p.id}}, p.token)),
          outcome(http.get("/v1/title-settings", p.token))};
}

// One entry per call in sessionCalls; the 4 has to grow with that list.
const std::vector<std::string> kServed(4, "200");
const std::vector<std::string> kEnded(4, "401 NotAuthenticated");

// Through the operator console's listener.
Reply ban(HttpClient& admin, const std::string& playerId, bool banned) {
  return admin.post("/admin/v1/players/ban", {{"player_id", playerId}, {"banned", banned}},
                    kTestAdminToken);
}

// create is set, so an unknown device is not the reason for a refusal here.
std::string loginOutcome(HttpClient& http, const std::string& device) {
  return outcome(
      http.post("/v1/login/device", {{"title", "HILO"}, {"device_id", device}, {"create", true}}));
}

// Runs each test once per kind in kServerKinds, on a fresh database and a server process of its
// own.
class BanTest : public ::testing::TestWithParam<std::string> {};

TEST_P(BanTest, ABanEndsEverySessionOfThePlayerAndRefusesLoginsUntilLifted) {
  TempDir dir;
  const std::string db = freshDatabase(GetParam(), dir);
  if (db.empty()) GTEST_SKIP() << "PostgreSQL is not available (HILO_TEST_PG_URL unset)";
  ServerProcess server(db, sharedConfig());
  HttpClient http(server.port());
  HttpClient admin(server.consolePort());
  const Player first = loginDevice(http, "cheater");
  const Player second = loginDevice(http, "cheater");  // the same player on a second device
  const Player bystander = loginDevice(http, "honest");
  // Both sessions must belong to one player, or the ban below would not prove that it ends more
  // than one session.
  ASSERT_EQ(first.id, second.id);
  // A new login ends no other session.
  EXPECT_EQ(sessionCalls(http, first), kServed);
  EXPECT_EQ(sessionCalls(http, second), kServed);

  auto banned = ban(admin, first.id, true);
  ASSERT_EQ(outcome(banned), "200") << banned.body;
  EXPECT_EQ(banned.json, (json{{"ok", true}, {"player_id", first.id}, {"banned", true}}));
  // Neither token is named in the ban: it goes by player id and reaches both sessions, while the
  // bystander's stays open.
  EXPECT_EQ(sessionCalls(http, first), kEnded);
  EXPECT_EQ(sessionCalls(http, second), kEnded);
  EXPECT_EQ(sessionCalls(http, bystander), kServed);
  EXPECT_EQ(loginOutcome(http, "cheater"), "403 PlayerBanned");
  EXPECT_EQ(loginOutcome(http, "honest"), "200");
  const auto bannedOf = [&](const std::string& id) {
    return admin.post("/admin/v1/players/info", {{"player_id", id}}, kTestAdminToken)
        .json["player"]["banned"];
  };
  EXPECT_EQ(bannedOf(first.id), true);
  EXPECT_EQ(bannedOf(bystander.id), false);

  EXPECT_EQ(outcome(ban(admin, "00000000000000FF", true)), "404 AccountNotFound");
  // Leaving out banned is an error, not a default either way.
  EXPECT_EQ(
      outcome(admin.post("/admin/v1/players/ban", {{"player_id", first.id}}, kTestAdminToken)),
      "400 InvalidRequest");
  EXPECT_EQ(outcome(admin.post("/admin/v1/players/ban", {{"player_id", first.id}, {"banned", true}},
                               "not-the-admin-token")),
            "401 NotAuthenticated");

  ASSERT_EQ(outcome(ban(admin, first.id, false)), "200");
  EXPECT_EQ(sessionCalls(http, first), kEnded);  // lifting a ban revives no session
  // The player has to log in again, and gets the old account back with a working session.
  const Player back = loginDevice(http, "cheater");
  EXPECT_EQ(back.id, first.id);
  EXPECT_EQ(sessionCalls(http, back), kServed);
}

TEST_P(BanTest, ABanFromTheCommandLineEndsASessionTheServerHoldsWithinASecond) {
  TempDir dir;
  const std::string db = freshDatabase(GetParam(), dir);
  if (db.empty()) GTEST_SKIP() << "PostgreSQL is not available (HILO_TEST_PG_URL unset)";
  ServerProcess server(db, sharedConfig());
  HttpClient http(server.port());
  const Player p = loginDevice(http, "stopped from the shell");
  // Repeated so that the ban, which comes from another process, has to get past a session the
  // server has already resolved.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(sessionCalls(http, p), kServed);  // held in its cache

  // This ban does not pass through the running server: a separate process writes it to the same
  // database. It names the player id, one word, so the unquoted argument stays whole in the shell.
  const std::string command =
      std::string(HILO_SERVER_BINARY) + " admin --db '" + db + "' ban " + p.id + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The server reads the revocation epoch again once its copy is a second old.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(sessionCalls(http, p), kEnded);
  EXPECT_EQ(loginOutcome(http, "stopped from the shell"), "403 PlayerBanned");

  const std::string unban = std::string(HILO_SERVER_BINARY) + " admin --db '" + db + "' unban " +
                            p.id + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(unban.c_str()), 0);
  // No wait this time: a login must see the lifted ban at once, unlike a cached session, which is
  // given its second above.
  EXPECT_EQ(loginOutcome(http, "stopped from the shell"), "200");
}

// The kind ends each test's name, so a failure shows which database it came from.
INSTANTIATE_TEST_SUITE_P(Kinds, BanTest, ::testing::ValuesIn(kServerKinds),
                         [](const ::testing::TestParamInfo<std::string>& kind) {
                           return kind.param;
                         });

}  // namespace
}  // namespace hilo::server::test
