// The audit trail against a real server: every kind of operator action, from the console, the
// admin token and the command line, is listed once with who, what, the target and the values
// before and after; payouts show when and by whom they were decided.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <iostream>

#include "tests/server/support/console_client.h"
#include "tests/server/support/protocol_client.h"
#include "tests/server/support/shared_servers.h"

namespace hilo::server::test {
namespace {

using nlohmann::json;

// Plays a fixed series of operator actions against a live server process, once for each kind in
// kServerKinds, then compares the audit trail with a table of expected rows, newest first. Player
// calls go to the server's own port, operator calls to the console port, and runAdmin works on the
// same database from a separate process, so the rows show which way in each action took. The order
// of the actions is part of the test: each row's before value is what the earlier steps left, and
// swapping two calls changes the table.
class AuditTest : public ::testing::TestWithParam<std::string> {};

// Runs the server binary's admin command through the shell and gives its exit code, or -1 when it
// did not exit normally, such as after a signal. db is quoted, while args is pasted in as it
// stands so that "ban ID" splits into two arguments.
int runAdmin(const std::string& db, const std::string& args) {
  const std::string cmd =
      std::string(HILO_SERVER_BINARY) + " admin --db '" + db + "' " + args + " >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_P(AuditTest, EveryOperatorActionIsListedOnceWithWhoWhatAndTheValues) {
  TempDir dir;
  const std::string db = freshDatabase(GetParam(), dir);
  if (db.empty()) GTEST_SKIP() << "PostgreSQL is not available";
  ServerProcess server(db, sharedConfig());
  HttpClient client(server.port());
  HttpClient operatorClient(server.consolePort());
  const Player p = loginDevice(client, "audited");
  const auto admin = [&](const std::string& path, const json& body) {
    return operatorClient.post(path, body, kTestAdminToken);
  };
  // 9000 CO pays for exactly two purchases of 4500, and becomes the oldest row of the trail, "0"
  // to "9000".
  ASSERT_EQ(
      outcome(admin("/admin/v1/grant", {{"player_id", p.id}, {"code", "CO"}, {"balance", 9000}})),
      "200");
  const auto form = [&](const std::string& amount) {
    return client.request("POST", "/PaypalPayout.php",
                          "PlayfabIdValue=" + p.id + "&DollarAmountValue=" + amount, p.token,
                          "application/x-www-form-urlencoded");
  };
  std::vector<std::int64_t> payouts;
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(outcome(client.post(
                  "/v1/purchase",
                  {{"item_id", "1 USD For Tier 4 Countries"}, {"price", 4500}, {"currency", "CO"}},
                  p.token)),
              "200");
    // A refused form is a fraud signal: the player's payouts then wait in review.
    if (i == 0) {
      // The 5 does not match the 1 USD item, and the refusal leaves the purchase open, since
      // form("1") below still pays it out.
      ASSERT_EQ(outcome(form("5")), "409 PayoutDoesNotMatchPurchase");
    }
    auto sent = form("1");
    ASSERT_EQ(outcome(sent), "200") << sent.body;
    payouts.push_back(sent.json["payout_id"].get<std::int64_t>());
  }

  // Signing in makes the same token count as a console operator: these actions are listed as
  // "console", the plain token's grant as "admin_token".
  ConsoleClient console(server.consolePort(), kTestAdminToken);
  ASSERT_TRUE(console.ok());
  const auto byConsole = [&](const std::string& path, const json& body) {
    auto r = console.post(path, body);
    EXPECT_EQ(r.status, 200) << path << " " << r.body;
  };
  byConsole("/admin/v1/payouts/approve", {{"id", payouts[0]}});
  byConsole("/admin/v1/payouts/approve", {{"id", payouts[0]}});  // changes nothing: not listed
  byConsole("/admin/v1/payouts/mark", {{"id", payouts[0]}, {"status", "paid"}});
  byConsole("/admin/v1/payouts/reject", {{"id", payouts[1]}});
  byConsole("/admin/v1/players/ban", {{"player_id", p.id}, {"banned", true}});
  byConsole("/admin/v1/players/ban", {{"player_id", p.id}, {"banned", false}});
  byConsole("/admin/v1/title-settings",
            {{"title", "HILO"}, {"key", "ServerMaintenance"}, {"value", "true"}});
  byConsole("/admin/v1/title-settings", {{"title", "HILO"}, {"key", "notice"}, {"value", "hi"}});
  // Runs after the console has lifted its ban, so this one again goes from "false" to "true".
  EXPECT_EQ(runAdmin(db, "ban " + p.id), 0);

  auto listed = operatorClient.get("/admin/v1/audit?limit=100", kTestAdminToken);
  ASSERT_EQ(listed.status, 200) << listed.body;
  std::cout << "GET /admin/v1/audit:\n" << listed.json["audit"].dump(1) << "\n";
  struct Expected {
    std::string action, kind, target, before, after;
  };
  const std::string p0 = std::to_string(payouts[0]), p1 = std::to_string(payouts[1]);
  const std::vector<Expected> newestFirst = {
      {"ban", "command_line", p.id, "false", "true"},
      {"title_setting", "console", "HILO/notice", "", "hi"},
      {"maintenance", "console", "HILO/ServerMaintenance", "", "true"},
      {"unban", "console", p.id, "true", "false"},
      {"ban", "console", p.id, "false", "true"},
      {"reject", "console", p1, "review", "rejected"},
      {"mark_paid", "console", p0, "pending", "paid"},
      {"approve", "console", p0, "review", "pending"},
      {"set_balance", "admin_token", p.id + "/CO", "0", "9000"},
  };
  const json& rows = listed.json["audit"];
  // Must stop here on a mismatch, because the loop indexes newestFirst by row. Nine rows also
  // prove that the repeated approve added none.
  ASSERT_EQ(rows.size(), newestFirst.size()) << rows.dump(1);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& e = newestFirst[i];
    const json& row = rows[i];
    EXPECT_EQ(row["action"], e.action) << i;
    EXPECT_EQ(row["by_kind"], e.kind) << i;
    EXPECT_EQ(row["target"], e.target) << i;
    EXPECT_EQ(row["before"], e.before) << i;
    EXPECT_EQ(row["after"], e.after) << i;
    EXPECT_EQ(row["address"], e.kind == "command_line" ? "local" : "127.0.0.1") << i;
    EXPECT_FALSE(row["time"].get<std::string>().empty());
    if (i > 0) {
      // Ids fall strictly from row to row, which is what lets before=ID page backwards below.
      EXPECT_LT(row["id"], rows[i - 1]["id"]);
    }
  }
  const std::string consoleName = rows[1]["by"];
  EXPECT_EQ(consoleName.rfind("console:", 0), 0u);

  // The console's views: a player's entries of one action, and a page before an id.
  auto bans = console.get("/admin/v1/audit?player_id=" + p.id + "&action=ban");
  // The console's ban and the command line's; the unban is another action.
  ASSERT_EQ(bans.json["audit"].size(), 2u) << bans.body;
  auto page = console.get("/admin/v1/audit?limit=2&before=" + rows[2]["id"].dump());
  ASSERT_EQ(page.json["audit"].size(), 2u);
  // before leaves out the named row: the page before row 2 starts at row 3.
  EXPECT_EQ(page.json["audit"][0]["id"], rows[3]["id"]);

  auto paid = admin("/admin/v1/payouts/summary", {{"id", payouts[0]}});
  EXPECT_EQ(paid.json["decided_by"], consoleName) << paid.body;
  EXPECT_FALSE(paid.json["decided_at"].is_null());

  // A status the listing does not know is an error, not an empty queue.
  EXPECT_EQ(outcome(admin("/admin/v1/payouts", {{"status", "bogus"}})), "400 InvalidRequest");
  // The command line reports the same refusals as exit code 1.
  EXPECT_EQ(runAdmin(db, "export-payouts --status bogus"), 1);
  EXPECT_EQ(outcome(operatorClient.get("/admin/v1/audit?action=bogus", kTestAdminToken)),
            "400 InvalidRequest");
  EXPECT_EQ(runAdmin(db, "audit --action bogus"), 1);
  EXPECT_EQ(runAdmin(db, "audit --player " + p.id), 0);
}

// The kind becomes the test name's suffix, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, AuditTest, ::testing::ValuesIn(kServerKinds),
                         [](const ::testing::TestParamInfo<std::string>& kind) {
                           return kind.param;
                         });

}  // namespace
}  // namespace hilo::server::test
