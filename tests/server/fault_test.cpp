// A PostgreSQL that drops the server's connections, then disappears: calls fail with
// ServiceUnavailable and change nothing, the server recovers, and it keeps serving.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/storage/postgres_connection.h"
#include "server/storage/postgres_storage.h"
#include "tests/server/support/protocol_client.h"
#include "tests/server/support/shared_servers.h"

namespace hilo::server::test {
namespace {

using nlohmann::json;

// The test server's URL with another database name.
std::string withDatabase(const std::string& url, const std::string& name) {
  return url.substr(0, url.rfind('/') + 1) + name;
}

int linesWith(const std::string& file, const std::string& text) {
  std::ifstream in(file);
  int count = 0;
  for (std::string line; std::getline(in, line);) count += line.find(text) != std::string::npos;
  return count;
}

TEST(StorageFaults, PostgresGoingAwayAnswersServiceUnavailable) {
  const std::string url = postgresUrl();
  if (url.empty()) GTEST_SKIP() << "PostgreSQL is not available";
  PgConnection admin(url);
  admin.exec("DROP DATABASE IF EXISTS hilo_fault WITH (FORCE)");
  admin.exec("CREATE DATABASE hilo_fault");
  ServerProcess server(withDatabase(url, "hilo_fault"), sharedConfig());
  HttpClient client(server.port());
  const Player p = loginDevice(client, "faulty");
  const json add = {{"code", "CO"}, {"amount", 1}};
  ASSERT_EQ(outcome(client.post("/v1/currency/add", add, p.token)), "200");

  admin.exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = 'hilo_fault'");
  int answered = 0;
  int unavailable = 0;
  for (int i = 0; i < 40; ++i) {
    const std::string o = outcome(client.post("/v1/currency/add", add, p.token));
    if (o == "200") ++answered;
    if (o == "503 ServiceUnavailable") ++unavailable;
    EXPECT_TRUE(o == "200" || o == "503 ServiceUnavailable") << o;
  }
  EXPECT_GT(answered, 0);  // connections come back
  auto inventory = client.post("/v1/inventory", json::object(), p.token);
  ASSERT_EQ(outcome(inventory), "200");
  EXPECT_EQ(inventory.json["currencies"]["CO"], 1 + answered);  // a 503 changed nothing

  admin.exec("DROP DATABASE hilo_fault WITH (FORCE)");
  EXPECT_EQ(outcome(client.post("/v1/currency/add", add, p.token)), "503 ServiceUnavailable");
  EXPECT_EQ(outcome(client.get("/healthz")), "503 ServiceUnavailable");
  EXPECT_EQ(client.get("/probe").status, 200);
  EXPECT_EQ(outcome(client.get("/v1/time")), "200");
  EXPECT_EQ(server.stop(), 0);
}

// Each store keeps its own fault: one store's lost database leaves another store in the same
// process healthy, and any kind of write that goes through clears it, one statement or many.
TEST(StorageFaults, EachStoreKeepsItsOwnFaultAndAnyWriteClearsIt) {
  const std::string url = postgresUrl();
  if (url.empty()) GTEST_SKIP() << "PostgreSQL is not available";
  PgConnection admin(url);
  admin.exec("DROP DATABASE IF EXISTS hilo_own_fault WITH (FORCE)");
  admin.exec("CREATE DATABASE hilo_own_fault");
  PostgresStorage failing(withDatabase(url, "hilo_own_fault"), 2);
  PostgresStorage other(url, 2);
  const std::string player = "00000000000000F1";
  ASSERT_TRUE(
      failing.deviceAccount({player, "HILO", "own-fault", "", "", "", 1}, {{"CO", 0}}, true).ok());
  const auto cutOff = [&](bool cut) {
    admin.exec(cut ? "ALTER DATABASE hilo_own_fault ALLOW_CONNECTIONS false"
                   : "ALTER DATABASE hilo_own_fault ALLOW_CONNECTIONS true");
    if (cut)
      admin.exec(
          "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
          "WHERE datname = 'hilo_own_fault'");
  };
  const std::vector<std::pair<std::string, std::function<bool()>>> writes = {
      {"one statement", [&] { return failing.setTitleSetting("HILO", "k", "v").ok(); }},
      {"a credit", [&] { return failing.applyDelta(player, "CO", 1, reason::kAdd, 2).ok(); }},
      {"a transaction", [&] { return failing.setBanned(player, false, 3).ok(); }},
  };
  for (const auto& [kind, write] : writes) {
    cutOff(true);
    EXPECT_FALSE(write()) << kind;
    EXPECT_TRUE(failing.storeHealth().writesFailing()) << kind;
    EXPECT_FALSE(other.storeHealth().writesFailing()) << kind;
    cutOff(false);
    EXPECT_TRUE(failing.balances(player).ok());
    EXPECT_TRUE(failing.storeHealth().writesFailing()) << kind << ": a read clears nothing";
    EXPECT_TRUE(write()) << kind;
    EXPECT_FALSE(failing.storeHealth().writesFailing()) << kind;
  }
  EXPECT_EQ(other.storeHealth().faults(), 0u);
}

// A role PostgreSQL 15 gives no CREATE on schema public is told so at once, not retried as a
// database restarting; with the grant the operations guide names, the same start succeeds.
TEST(StorageFaults, PostgresPermissionErrorFailsTheStartAtOnce) {
  const std::string url = postgresUrl();
  if (url.empty()) GTEST_SKIP() << "PostgreSQL is not available";
  PgConnection admin(url);
  admin.exec("DROP DATABASE IF EXISTS hilo_perm WITH (FORCE)");
  admin.exec("DROP ROLE IF EXISTS hilo_limited");
  admin.exec("CREATE ROLE hilo_limited LOGIN");
  admin.exec("CREATE DATABASE hilo_perm");
  std::string limited = withDatabase(url, "hilo_perm");
  limited.replace(limited.find("://hilo@"), 8, "://hilo_limited@");
  TempDir dir;
  const std::string log = dir.file("start.log");
  const std::string run = std::string(HILO_SERVER_BINARY) + " --listen 127.0.0.1:0 --db '" +
                          limited + "' --port-file " + dir.file("port") + " >" + log + " 2>&1";
  const auto started = std::chrono::steady_clock::now();
  const int status = std::system(run.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  EXPECT_EQ(linesWith(log, "storage_open_retry"), 0);
  EXPECT_EQ(linesWith(log, "permission denied for schema public"), 1);
  {
    PgConnection owner(withDatabase(url, "hilo_perm"));
    owner.exec("GRANT CREATE, USAGE ON SCHEMA public TO hilo_limited");
  }
  ServerProcess granted(limited, testConfig());
  HttpClient client(granted.port());
  EXPECT_EQ(client.get("/healthz").status, 200);
  EXPECT_EQ(granted.stop(), 0);
  admin.exec("DROP DATABASE hilo_perm WITH (FORCE)");
}

// How a failing statement is told apart: undone by the server (safe to run again), lost with
// the connection where nothing can have committed, or lost where it may have.
TEST(StorageFaults, PostgresFailuresSayWhetherTheCallMayHaveCommitted) {
  const std::string url = postgresUrl();
  if (url.empty()) GTEST_SKIP() << "PostgreSQL is not available";
  PgConnection setup(url);
  setup.exec("CREATE TABLE IF NOT EXISTS fault_probe (x BOOLEAN)");
  const char* serialization =
      "DO $$ BEGIN RAISE EXCEPTION 'x' USING ERRCODE = 'serialization_failure'; END $$";
  const char* deadlock =
      "DO $$ BEGIN RAISE EXCEPTION 'x' USING ERRCODE = 'deadlock_detected'; END $$";
  const char* killRead = "SELECT pg_terminate_backend(pg_backend_pid())";
  const char* killWrite = "INSERT INTO fault_probe SELECT pg_terminate_backend(pg_backend_pid())";
  struct Case {
    const char* sql;
    bool inBlock;
    const char* expect;  // "retryable", "lost", "lost-maybe-committed"
  };
  for (const Case& c : {Case{serialization, false, "retryable"}, Case{deadlock, true, "retryable"},
                        Case{killRead, false, "lost"}, Case{killWrite, true, "lost"},
                        Case{killWrite, false, "lost-maybe-committed"}}) {
    PgConnection conn(url);
    if (c.inBlock) conn.exec("BEGIN");
    std::string got = "none";
    try {
      conn.exec(c.sql);
    } catch (const PgRetryable&) {
      got = "retryable";
    } catch (const PgConnectionLost& e) {
      got = e.maybeCommitted ? "lost-maybe-committed" : "lost";
    } catch (const StoreFault& e) {
      got = std::string("fault: ") + e.what();
    }
    EXPECT_EQ(got, c.expect) << c.sql << (c.inBlock ? " in a block" : "");
  }
}

// Connections the database closed (a restart, a terminated backend) are renewed, and a keyed
// change that met a broken one is run again on a fresh one: every call is answered, and the
// key keeps a change that may have committed before the break from applying twice.
TEST(StorageFaults, PostgresKeyedChangesRideOutDroppedConnections) {
  const std::string url = postgresUrl();
  if (url.empty()) GTEST_SKIP() << "PostgreSQL is not available";
  PgConnection admin(url);
  admin.exec("DROP DATABASE IF EXISTS hilo_idle_drop WITH (FORCE)");
  admin.exec("CREATE DATABASE hilo_idle_drop");
  ServerProcess server(withDatabase(url, "hilo_idle_drop"), sharedConfig());
  HttpClient client(server.port());
  const Player p = loginDevice(client, "dropped");
  const json add = {{"code", "CO"}, {"amount", 1}};
  int key = 0;
  for (int round = 0; round < 3; ++round) {
    // Until the backends ended are gone: the server's health probe may open a new one meanwhile.
    const PgResult ended = admin.query(
        "SELECT string_agg(pid::text, ',') FILTER (WHERE pg_terminate_backend(pid)) FROM "
        "pg_stat_activity WHERE datname = 'hilo_idle_drop'",
        {});
    const std::string pids = "{" + ended.text(0, 0) + "}";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (admin.query("SELECT 1 FROM pg_stat_activity WHERE pid = ANY($1::int[])", {pids}).rows() >
               0 &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(
          outcome(client.post("/v1/currency/add", add, p.token, "drop-" + std::to_string(++key))),
          "200")
          << round;
  }
  auto inventory = client.post("/v1/inventory", json::object(), p.token);
  EXPECT_EQ(inventory.json["currencies"]["CO"], key);
  EXPECT_EQ(server.stop(), 0);
  admin.exec("DROP DATABASE hilo_idle_drop WITH (FORCE)");
}

// A database that takes fewer connections than the pool's size (here a role's limit,
// elsewhere other clients holding the rest): the pool stays at what it got, and the calls past
// it wait for a connection and are answered, where the pool once failed the start.
TEST(StorageFaults, PostgresTakingFewerConnectionsThanThePoolAnswersEveryCall) {
  const std::string url = postgresUrl();
  if (url.empty()) GTEST_SKIP() << "PostgreSQL is not available";
  PgConnection admin(url);
  admin.exec("DROP DATABASE IF EXISTS hilo_few WITH (FORCE)");
  admin.exec("DROP ROLE IF EXISTS hilo_few");
  admin.exec("CREATE ROLE hilo_few LOGIN CONNECTION LIMIT 3");
  admin.exec("CREATE DATABASE hilo_few OWNER hilo_few");
  const std::string asFew = "postgresql://hilo_few@" + url.substr(url.find('@') + 1);
  constexpr int kCalls = 8;  // the test config's threads: a default pool of 9
  ServerProcess server(withDatabase(asFew, "hilo_few"), sharedConfig());
  std::vector<Player> players;
  {
    HttpClient setup(server.port());
    for (int i = 0; i < kCalls; ++i)
      players.push_back(loginDevice(setup, "few-" + std::to_string(i)));
  }
  // Each add then waits on the ledger inside the database, holding its connection.
  PgConnection locker(withDatabase(url, "hilo_few"));
  locker.exec("BEGIN");
  locker.exec("LOCK TABLE ledger IN EXCLUSIVE MODE");
  std::vector<std::string> outcomes(kCalls);
  std::vector<std::thread> callers;
  for (int i = 0; i < kCalls; ++i)
    callers.emplace_back([&, i] {
      HttpClient client(server.port());
      const auto u = static_cast<std::size_t>(i);
      outcomes[u] = outcome(
          client.post("/v1/currency/add", {{"code", "CO"}, {"amount", 1}}, players[u].token));
    });
  // Three adds wait on the lock, the other five on the pool.
  const char* waiting =
      "SELECT count(*) FROM pg_stat_activity WHERE datname = 'hilo_few' AND wait_event_type = "
      "'Lock'";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (admin.query(waiting, {}).integer(0, 0) < 3 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(admin.query(waiting, {}).integer(0, 0), 3);
  locker.exec("COMMIT");
  for (auto& t : callers) t.join();
  HttpClient client(server.port());
  for (int i = 0; i < kCalls; ++i) {
    const auto u = static_cast<std::size_t>(i);
    EXPECT_EQ(outcomes[u], "200") << i;
    EXPECT_EQ(
        client.post("/v1/inventory", json::object(), players[u].token).json["currencies"]["CO"], 1)
        << i;
  }
  EXPECT_EQ(server.stop(), 0);
  admin.exec("DROP DATABASE hilo_few WITH (FORCE)");
  admin.exec("DROP ROLE hilo_few");
}

// A server makes its tables under a lock. Here the test holds that lock, so a starting server
// waits on it, and ends the server's connection while it waits, as a database failing over or
// an operator's pg_terminate_backend would: a few such cuts and the server still comes up and
// serves, logging each retry; a cut at every try and it gives up with the reason.
TEST(StorageFaults, PostgresStartRidesOutConnectionsCutWhileMakingTheTables) {
  const std::string url = postgresUrl();
  if (url.empty()) GTEST_SKIP() << "PostgreSQL is not available";
  PgConnection admin(url);
  admin.exec("DROP DATABASE IF EXISTS hilo_start_cut WITH (FORCE)");
  admin.exec("CREATE DATABASE hilo_start_cut");
  const std::string db = withDatabase(url, "hilo_start_cut");
  // Ends `cuts` connections waiting on the lock, then lets it go. A signalled backend stays
  // listed until it gets to its signal, which on a busy machine can be several polls later,
  // so each backend is counted once.
  const auto cutter = [&db](PgConnection& holder, int cuts, std::atomic<int>& done) {
    return std::thread([&db, &holder, cuts, &done] {
      PgConnection watcher(db);
      std::set<std::string> cut;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (done < cuts && std::chrono::steady_clock::now() < until) {
        const PgResult r = watcher.query(
            "SELECT pid::text || '@' || backend_start::text, pg_terminate_backend(pid) FROM "
            "pg_stat_activity WHERE datname = current_database() AND wait_event_type = 'Lock' "
            "AND wait_event = 'advisory'",
            {});
        for (int i = 0; i < r.rows(); ++i)
          if (r.text(i, 1) == "t" && cut.insert(r.text(i, 0)).second) ++done;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      holder.exec("COMMIT");
    });
  };
  const auto holdingTheLock = [&db] {
    auto holder = std::make_unique<PgConnection>(db);
    holder->exec("BEGIN");
    holder->exec("SELECT pg_advisory_xact_lock(8670)");
    return holder;
  };

  {
    auto holder = holdingTheLock();
    std::atomic<int> cuts{0};
    std::thread cutting = cutter(*holder, 2, cuts);
    std::unique_ptr<ServerProcess> server;
    try {
      server = std::make_unique<ServerProcess>(db, sharedConfig());
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      cuts = 2;  // the cutter stops
    }
    cutting.join();
    ASSERT_TRUE(server);
    EXPECT_EQ(cuts, 2);
    EXPECT_EQ(linesWith(server->logFile(), "event=storage_open_retry"), 2);
    HttpClient client(server->port());
    const Player p = loginDevice(client, "started-after-cuts");
    EXPECT_EQ(outcome(client.post("/v1/currency/add", {{"code", "CO"}, {"amount", 3}}, p.token)),
              "200");
    EXPECT_EQ(client.post("/v1/inventory", json::object(), p.token).json["currencies"]["CO"], 3);
    EXPECT_EQ(server->stop(), 0);
  }

  {
    admin.exec("DROP DATABASE hilo_start_cut WITH (FORCE)");
    admin.exec("CREATE DATABASE hilo_start_cut");
    TempDir dir;
    std::ofstream(dir.file("config.json")) << testConfig();
    auto holder = holdingTheLock();
    std::atomic<int> cuts{0};
    std::thread cutting = cutter(*holder, 5, cuts);
    std::ostringstream command;
    command << "timeout 60 '" << HILO_SERVER_BINARY << "' --config '" << dir.file("config.json")
            << "' --db '" << db << "' --listen 127.0.0.1:0 2>'" << dir.file("server.log") << "'";
    const int status = std::system(command.str().c_str());
    cutting.join();
    EXPECT_EQ(cuts, 5);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    const std::string log = dir.file("server.log");
    EXPECT_EQ(linesWith(log, "event=storage_open_retry"), 4);
    EXPECT_EQ(linesWith(log, "event=storage_open_failed"), 1);
    EXPECT_EQ(linesWith(log, "PostgreSQL start failed after 5 attempts"), 1);
  }
  admin.exec("DROP DATABASE hilo_start_cut WITH (FORCE)");
}

}  // namespace
}  // namespace hilo::server::test
