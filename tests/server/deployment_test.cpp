// Three hilo-server processes on one PostgreSQL, as deployed behind a load balancer: /healthz
// tells the truth through a database restart and comes back on its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

#include "tests/server/support/console_client.h"
#include "tests/server/support/health_watch.h"
#include "tests/server/support/shared_servers.h"

namespace hilo::server::test {
namespace {

// How soon after PostgreSQL accepts connections again every process must answer 200: the
// probe writes every second while the store fails, so about a second is expected.
constexpr auto kBackInService = std::chrono::seconds(10);

std::vector<std::unique_ptr<ServerProcess>> startServers(const std::string& url, int count) {
  std::vector<std::unique_ptr<ServerProcess>> servers;
  for (int i = 0; i < count; ++i)
    servers.push_back(std::make_unique<ServerProcess>(
        url, testConfig(R"("db_connections": 8, "threads": 8, "health_probe_seconds": 10)")));
  return servers;
}

TEST(Deployment, HealthFollowsAPostgresRestartOnEveryProcess) {
  TempDir dir;
  const std::string url = freshDatabase("postgres", dir);
  const TestPostgres db;
  if (url.empty() || db.ctl.empty()) GTEST_SKIP() << "needs the test PostgreSQL";
  auto servers = startServers(url, 3);
  std::vector<unsigned short> ports;
  for (auto& s : servers) ports.push_back(s->port());
  HealthWatch watch(ports);
  ASSERT_TRUE(watch.waitAll(200, std::chrono::seconds(60))) << watch.timeline();

  watch.note("PostgreSQL stopping");
  ASSERT_TRUE(db.stop());
  watch.note("PostgreSQL stopped");
  EXPECT_TRUE(watch.waitAll(503, std::chrono::seconds(30))) << watch.timeline();
  // Down for a while, as a restart under load takes: no process may read as serving.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_TRUE(watch.waitAll(503, std::chrono::seconds(1))) << watch.timeline();

  ASSERT_TRUE(db.start());
  const long long started = watch.now();
  watch.note("PostgreSQL started (accepting connections)");
  EXPECT_TRUE(watch.waitAll(200, kBackInService)) << watch.timeline();
  for (std::size_t i = 0; i < ports.size(); ++i)
    std::cout << "process :" << ports[i] << " back in service " << watch.since(i) - started
              << " ms after PostgreSQL started\n";
  std::cout << "/healthz of each process, before, during and after:\n" << watch.timeline();
  for (auto& s : servers) EXPECT_EQ(s->stop(), 0);
}

// An operator signed in on one process is signed in on every other, with the same CSRF token,
// through a restart too; signing out on any ends it everywhere.
TEST(Deployment, AConsoleCookieFromOneProcessWorksOnEveryOther) {
  TempDir dir;
  const std::string url = freshDatabase("postgres", dir);
  if (url.empty()) GTEST_SKIP() << "needs the test PostgreSQL";
  auto servers = startServers(url, 3);
  ConsoleClient browser(servers[0]->consolePort(), kTestAdminToken);
  ASSERT_TRUE(browser.ok());
  const std::string csrf = browser.csrf();
  for (auto& s : servers) {
    browser.moveTo(s->consolePort());
    auto session = browser.get("/admin/session");
    EXPECT_TRUE(session.json.value("signed_in", false)) << s->consolePort() << " " << session.body;
    EXPECT_EQ(session.json.value("csrf", ""), csrf);
    EXPECT_EQ(browser
                  .post("/admin/v1/title-settings", {{"title", "HILO"},
                                                     {"key", "notice"},
                                                     {"value", std::to_string(s->consolePort())}})
                  .status,
              200);
  }
  servers[0]->kill();
  servers[0]->start();
  browser.moveTo(servers[0]->consolePort());
  EXPECT_TRUE(browser.signedIn()) << "a restart signs nobody out";
  browser.moveTo(servers[2]->consolePort());
  EXPECT_EQ(browser.signOut().status, 200);
  for (auto& s : servers) {
    browser.moveTo(s->consolePort());
    EXPECT_FALSE(browser.signedIn()) << s->consolePort();
    EXPECT_EQ(browser
                  .post("/admin/v1/title-settings",
                        {{"title", "HILO"}, {"key", "notice"}, {"value", "x"}})
                  .status,
              401);
  }
}

}  // namespace
}  // namespace hilo::server::test
