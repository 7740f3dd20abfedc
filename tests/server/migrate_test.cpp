// scripts/sqlite-to-postgres.sh: everything in a SQLite store arrives in PostgreSQL as it was,
// and PostgreSQL goes on numbering after the copied ids.
#include <gtest/gtest.h>

#include <cstdlib>

#include "server/api/json_shapes.h"
#include "server/storage/postgres_storage.h"
#include "server/storage/sqlite_storage.h"
#include "tests/server/support/server_process.h"
#include "tests/server/support/test_storage.h"

namespace hilo::server::test {
namespace {

using nlohmann::json;

// Everything a store holds about these players, as comparable JSON.
json snapshot(Storage& s, const std::vector<std::string>& players) {
  json out;
  // Accounts and their hashes go into arrays, so the comparison depends on the order listAccounts
  // returns; both stores must list the players alike.
  for (const auto& a : s.listAccounts().value()) {
    out["accounts"].push_back(playerJson(a));
    // Kept beside playerJson's output so that a changed hash shows whatever that shape contains.
    out["hashes"].push_back(a.passwordHash);
  }
  for (const auto& p : players) {
    // Keyed by player id, so the order of the players argument does not affect the result.
    out["balances"][p] = balancesJson(s.balances(p).value());
    out["ledger"][p] = listJson(s.ledger(p).value(), ledgerJson);
    out["sharing"][p] = s.playersSharing(p).value().address;
  }
  out["payouts"] = listJson(s.payouts(PayoutFilter{}).value(), payoutJson);
  for (const auto& [k, v] : s.titleSettings("HILO").value()) out["settings"][k] = v;
  for (const auto& signal : s.signals("", Page{0, 100}).value())
    out["signals"].push_back({signal.id, signal.playerId, signal.call, signal.reason, signal.time});
  auto session = s.findSession("hash-1").value();
  // No session becomes an empty string, so a lost one shows up as a mismatch instead of a null
  // dereference.
  out["session"] = session ? session->playerId + "/" + std::to_string(session->expires) : "";
  return out;
}

// Four credits of a code at the start, then hardly any.
const CreditCeiling kFourClaims{1e-9, 4, 4, 100, false};

// The shell's status is 0 only when both lookups succeed, since && stops at the first tool that is
// missing.
bool haveTools() {
  return std::system("command -v sqlite3 >/dev/null && command -v psql >/dev/null") == 0;
}

TEST(Migration, SqliteToPostgresKeepsEverything) {
  const std::string url = postgresUrl();
  if (url.empty() || !haveTools()) GTEST_SKIP() << "needs PostgreSQL, sqlite3 and psql";
  TempDir dir;
  const std::string db = dir.file("source.db");
  // Texts that CSV must quote: commas, quotes, new lines.
  const std::string tricky = "O'Brien, \"Al\"\nline two";
  const std::vector<std::string> players = {"00000000000000D1", "00000000000000E1"};
  json before;
  {
    // The store lives only in this block, so it is closed before the script opens the same file.
    SqliteStorage s(db);
    // The device id itself contains a comma and quotes, so a key column is tested for quoting as
    // well as the free text.
    ASSERT_TRUE(s.deviceAccount({players[0], "HILO", "dev, \"1\"", "", "", "", 100},
                                {{"CO", 0}, {"ST", 10}}, true)
                    .ok());
    ASSERT_TRUE(s.insertAccount({players[1], "HILO", "", "a@b.co", "$argon2id$v=19$x", tricky, 200},
                                {{"CO", 0}, {"ST", 10}})
                    .ok());
    ASSERT_TRUE(s.insertSession({"hash-1", players[0], "HILO", 300, 400}).ok());
    // The two purchases below cost 2000 CO each, 4000 together, so 5000 covers both.
    ASSERT_TRUE(s.applyDelta(players[0], "CO", 5000, reason::kAdd, 301).ok());
    // A negative balance, to show that the sign survives the copy.
    ASSERT_TRUE(s.setBalance(players[1], "ST", -7, reason::kAdminGrant, 302).ok());
    ASSERT_TRUE(
        s.purchase({"PURCHASE00000001", players[0], "1 USD For Tier 1 Countries", 2000, "CO", 303})
            .ok());
    ASSERT_TRUE(
        s.purchase({"PURCHASE00000002", players[0], "1 USD For Tier 1 Countries", 2000, "CO", 304})
            .ok());
    // The purchase id is left empty for the store to choose. It takes PURCHASE00000001, which
    // leaves the second purchase for the payout made after the migration.
    ASSERT_TRUE(s.insertPayout({0, players[0], "", "paypal", json{{"name", tricky}}.dump(),
                                "pending", 305, "", 0, "", 0, ""})
                    .ok());
    ASSERT_TRUE(s.setTitleSetting("HILO", "notice", tricky).ok());
    // Both players log in from one address, so playersSharing has a link between them to report.
    ASSERT_TRUE(s.noteLogin(players[0], "192.0.2.7", 307).ok());
    ASSERT_TRUE(s.noteLogin(players[1], "192.0.2.7", 308).ok());
    ASSERT_TRUE(s.setBanned(players[1], true, 306).ok());
    ASSERT_TRUE(s.insertSignal({0, players[0], "currency/add CO 9", tricky, 307}).ok());
    // Spends all four credits at once, leaving the bucket empty for the refusal checked at the
    // end.
    ASSERT_TRUE(s.applyDelta(players[0], "CO", 4, reason::kAdd, 308, nullptr, &kFourClaims).ok());
    // Taken last, so it covers every write above.
    before = snapshot(s, players);
  }
  resetPostgres(url);
  // The single quotes keep the shell from splitting the paths or acting on characters such as & in
  // the URL. Only standard output is dropped, so the script's errors still reach the test log.
  const std::string command = std::string("HILO_SERVER='") + HILO_SERVER_BINARY + "' '" +
                              HILO_SOURCE_DIR + "/scripts/sqlite-to-postgres.sh' '" + db + "' '" +
                              url + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  PostgresStorage pg(url, 2);
  EXPECT_EQ(snapshot(pg, players), before);
  // New rows follow the copied ones, and the purchase left unpaid is still payable once.
  const std::int64_t lastId = pg.ledger(players[0]).value().back().id;
  ASSERT_TRUE(pg.applyDelta(players[0], "CO", 1, reason::kAdd, 400).ok());
  EXPECT_GT(pg.ledger(players[0]).value().back().id, lastId);
  auto payout =
      pg.insertPayout({0, players[0], "", "paytm", "{}", "pending", 401, "", 0, "", 0, ""});
  ASSERT_TRUE(payout.ok());
  // Had the first payout's link to its purchase been lost, PURCHASE00000001 would look unpaid and
  // could be offered again.
  EXPECT_EQ(payout->purchaseId, "PURCHASE00000002");
  EXPECT_FALSE(
      pg.insertPayout({0, players[0], "", "paytm", "{}", "pending", 402, "", 0, "", 0, ""}).ok());
  // This player was banned in SQLite, so the refusal shows that the ban is enforced after the copy
  // and not merely stored.
  EXPECT_EQ(pg.insertSession({"hash-2", players[1], "HILO", 403, 0}).error().code,
            ErrorCode::PlayerBanned);
  // The earning bucket left empty in SQLite is empty in PostgreSQL too.
  EXPECT_EQ(
      pg.applyDelta(players[0], "CO", 1, reason::kAdd, 404, nullptr, &kFourClaims).error().code,
      ErrorCode::CreditRefused);
  // The copied signal holds id 1, so the next must be 2; numbering that restarted would give 1
  // again.
  EXPECT_EQ(pg.insertSignal({0, players[0], "currency/add CO 9", "again", 405}).value().id, 2);
  // A second run refuses a database that already has accounts.
  EXPECT_NE(std::system(command.c_str()), 0);
}

}  // namespace
}  // namespace hilo::server::test
