// A PostgreSQL that drops the server's connections, then disappears: calls fail with
// ServiceUnavailable and change nothing, the server recovers, and it keeps serving.
#include <gtest/gtest.h>

#include "server/storage/postgres_connection.h"
#include "tests/server/support/protocol_client.h"
#include "tests/server/support/shared_servers.h"

namespace hilo::server::test {
namespace {

using nlohmann::json;

// The test server's URL with another database name.
std::string withDatabase(const std::string& url, const std::string& name) {
  return url.substr(0, url.rfind('/') + 1) + name;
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

}  // namespace
}  // namespace hilo::server::test
