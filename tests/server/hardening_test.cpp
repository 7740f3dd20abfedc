// What an outsider tries first: nonsense config, NUL and look-alike texts, headers that read
// two ways, a title changed under live players, and a disk that fills up.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "server/domain/secrets.h"
#include "tests/server/support/protocol_client.h"
#include "tests/server/support/shared_servers.h"

namespace hilo::server::test {
namespace {

using nlohmann::json;

struct Refusal {
  std::string config;  // the config file's keys
  std::string line;    // what the one line at start must say
};

// Runs hilo-server on the config; returns its exit status and what it wrote.
std::pair<int, std::string> startWith(const std::string& config) {
  TempDir dir;
  std::ofstream(dir.file("config.json")) << "{" << config << "}";
  const std::string command = std::string("timeout 30 ") + HILO_SERVER_BINARY + " --config " +
                              dir.file("config.json") +
                              " --db memory: --listen 127.0.0.1:0 2>&1 </dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  std::array<char, 512> chunk{};
  while (std::fgets(chunk.data(), chunk.size(), pipe) != nullptr) out += chunk.data();
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(ConfigRefusalTest, EachNonsenseStopsTheServerWithOneLineNamingTheKey) {
  const std::vector<Refusal> cases = {
      {R"("db_connections": 0)", "db_connections takes a whole number from 1 to 1024"},
      {R"("threads": -1)", "threads takes a whole number from 1 to 1024"},
      {R"("threads": 1.5)", "threads takes a whole number"},
      {R"("log_level": "INFO")", "log_level takes one of trace, debug, info"},
      {R"("log_level": "verbose")", "log_level takes one of"},
      {R"("idle_timeout_seconds": 0)", "idle_timeout_seconds takes a whole number from 1"},
      {R"("session_ttl_seconds": -5)", "session_ttl_seconds takes a whole number from 0"},
      {R"("admin_tokn_hash": "ab")", "unknown key admin_tokn_hash"},
      {R"("logins_per_minute": -1)", "logins_per_minute takes a number from 0"},
      {R"("listen": "nowhere")", "listen takes HOST:PORT"},
      {R"("sqlite_full_sync": "yes")", "sqlite_full_sync takes true or false"},
      {R"("sqlite_sync": "FULL")", "sqlite_sync takes one of full, overlapped, normal, off"},
      // Answers writes a power cut takes back: a control only a test server may run.
      {R"("sqlite_sync": "answer_first")", "sqlite_sync takes answer_first only with test_mode"},
      {R"("titles": "one.json")", "titles takes a list of texts"},
      {R"("session_cache_mib": -1)", "session_cache_mib takes a whole number from 0 to 1048576"},
      {R"("health_probe_seconds": 0)", "health_probe_seconds takes a whole number from 1"},
      {R"("max_connections": -1)", "max_connections takes a whole number from 0"},
      // Token hashes that could never match: the server would start and refuse every call.
      {R"("admin_token_hash": "hello")", "admin_token_hash takes 64 hex digits"},
      {R"("admin_token_hash": ")" + std::string(63, 'a') + R"(")",
       "admin_token_hash takes 64 hex digits"},
      {R"("admin_token_hash": ")" + std::string(65, 'a') + R"(")",
       "admin_token_hash takes 64 hex digits"},
      {R"("admin_token_hash": ")" + std::string(63, 'a') + R"(g")",
       "admin_token_hash takes 64 hex digits"},
      {R"("admin_token_hash": "")", "admin_token_hash takes 64 hex digits"},
      {R"("metrics_token_hash": ")" + std::string(64, 'x') + R"(")",
       "metrics_token_hash takes 64 hex digits"},
      {R"("metrics_token_hash": 12)", "metrics_token_hash takes 64 hex digits"},
      // Past any descriptor limit this process could have.
      {R"("max_connections": 9000000)", "max_connections takes a whole number up to"},
  };
  for (const auto& c : cases) {
    auto [status, out] = startWith(c.config);
    EXPECT_EQ(status, 2) << c.config << ": " << out;
    EXPECT_NE(out.find(c.line), std::string::npos) << c.config << ": " << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << c.config << ": " << out;
  }
}

TEST(ConfigRefusalTest, AHashInUpperCaseStartsAndOpensTheAdminCalls) {
  const std::string token = "upper-case-token-0123456789abcdef";
  std::string hash = hashToken(token);
  for (char& c : hash) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  TempDir dir;
  ServerProcess server(dir.file("db.sqlite"),
                       testConfig(R"("admin_token_hash": ")" + hash + R"(")"),
                       {{"HILO_ADMIN_TOKEN", ""}});
  HttpClient http(server.consolePort());
  EXPECT_EQ(outcome(http.get("/admin/v1/players", token)), "200");
  EXPECT_EQ(outcome(http.get("/admin/v1/players", kTestAdminToken)), "401 NotAuthenticated");
}

class TextRefusalTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    server_ = sharedServer(GetParam());
    if (server_ == nullptr) GTEST_SKIP() << "PostgreSQL is not available";
    client_ = std::make_unique<HttpClient>(server_->port());
  }
  ServerProcess* server_ = nullptr;
  std::unique_ptr<HttpClient> client_;
};

TEST_P(TextRefusalTest, NulNeverReachesAnAccount) {
  const Player victim = loginDevice(*client_, "nulvictim-" + GetParam());
  const std::string device = "nulvictim-" + GetParam() + std::string("\0anything", 9);
  auto login = client_->post("/v1/login/device",
                             json{{"title", "HILO"}, {"device_id", device}, {"create", true}});
  EXPECT_EQ(outcome(login), "400 InvalidRequest");
  EXPECT_TRUE(login.json.value("player_id", "").empty()) << victim.id;
  auto reg = client_->post("/v1/register", json{{"title", "HILO"},
                                                {"display_name", std::string("a\0b", 3)},
                                                {"email", "nul@example.com"},
                                                {"password", "secret1"}});
  EXPECT_EQ(outcome(reg), "400 InvalidRequest");
  // A form field decoded to NUL: said as such, not as bad UTF-8.
  const Reply form = client_->request("POST", "/PaypalPayout.php", "player_id=AB%00CD", "",
                                      "application/x-www-form-urlencoded");
  EXPECT_EQ(outcome(form), "400 InvalidRequest");
  EXPECT_NE(form.json.value("message", "").find("NUL"), std::string::npos) << form.body;
}

TEST_P(TextRefusalTest, OnlyPlainAsciiAddressesAreTaken) {
  const std::vector<std::string> lookAlikes = {
      "\xD0\xB0lice@example.com",      // Cyrillic a
      "\xEF\xBD\x81lice@example.com",  // fullwidth a
      "al\xE2\x80\x8B"
      "ice@example.com",        // zero-width space
      "alice\x7F@example.com",  // DEL
      "alice@example.com.",     // trailing dot
      "alice@example..com",
      "alice@.example.com",
  };
  for (const auto& email : lookAlikes) {
    auto reg = client_->post(
        "/v1/register",
        json{{"title", "HILO"}, {"display_name", "A"}, {"email", email}, {"password", "secret1"}});
    EXPECT_EQ(outcome(reg), "400 InvalidRequest") << email;
  }
  auto plain = client_->post("/v1/register", json{{"title", "HILO"},
                                                  {"display_name", "A"},
                                                  {"email", "ascii-" + GetParam() + "@example.com"},
                                                  {"password", "secret1"}});
  EXPECT_EQ(outcome(plain), "200");
}

TEST_P(TextRefusalTest, HeadersThatReadTwoWaysAre400) {
  const Player me = loginDevice(*client_, "headers-" + GetParam());
  const std::string body = R"({"code":"CO","amount":1})";
  const std::vector<std::string> requests = {
      "POST /v1/currency/add HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + me.token +
          "\r\nTransfer-Encoding: gzip, chunked\r\nContent-Type: application/json\r\n\r\n" +
          "18\r\n" + body + "\r\n0\r\n\r\n",
      "POST /v1/currency/add HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + me.token +
          "\r\nAuthorization: Bearer other\r\nContent-Type: application/json\r\n"
          "Content-Length: " +
          std::to_string(body.size()) + "\r\n\r\n" + body,
  };
  for (const auto& raw : requests) {
    HttpClient fresh(server_->port());
    EXPECT_EQ(outcome(fresh.raw(raw)), "400 InvalidRequest") << raw;
  }
  auto inventory = client_->post("/v1/inventory", json::object(), me.token);
  EXPECT_EQ(inventory.json["currencies"]["CO"], 0) << "a refused request credited nothing";
}

INSTANTIATE_TEST_SUITE_P(Kinds, TextRefusalTest, ::testing::ValuesIn(kServerKinds));

class TitleChangeTest : public ::testing::TestWithParam<std::string> {};

TEST_P(TitleChangeTest, EveryCodeOfTheTitleWorksForEveryPlayer) {
  TempDir dir;
  const std::string db = freshDatabase(GetParam(), dir);
  if (db.empty()) GTEST_SKIP() << "PostgreSQL is not available";
  const std::string titleFile = dir.file("title.json");
  std::ofstream(titleFile) << R"({"id": "GROW", "currencies": {"CO": 5}, "catalog": []})";
  // The earning rules would refuse a code the title gives no rule; here only the codes count.
  const std::string config =
      testConfig(R"("earning_rules": false, "titles": [")" + titleFile + R"("])");
  ServerProcess server(db, config);
  HttpClient client(server.port());
  auto login = [&] {
    auto r = client.post("/v1/login/device",
                         json{{"title", "GROW"}, {"device_id", "early"}, {"create", true}});
    EXPECT_EQ(outcome(r), "200");
    return Player{r.json.value("player_id", ""), r.json.value("session", "")};
  };
  const Player early = login();
  server.stop();
  std::ofstream(titleFile) << R"({"id": "GROW", "currencies": {"CO": 5, "GE": 7},
    "catalog": [{"item_id": "gem pack", "price": 3, "currency": "GE"}]})";
  server.start();
  HttpClient again(server.port());
  auto inventory = again.post("/v1/inventory", json::object(), early.token);
  EXPECT_EQ(inventory.json["currencies"]["GE"], 7);
  auto add = again.post("/v1/currency/add", json{{"code", "GE"}, {"amount", 2}}, early.token);
  EXPECT_EQ(outcome(add), "200");
  EXPECT_EQ(add.json["balance"], 9);
  auto buy = again.post(
      "/v1/purchase", json{{"item_id", "gem pack"}, {"price", 3}, {"currency", "GE"}}, early.token);
  EXPECT_EQ(outcome(buy), "200");
  EXPECT_EQ(buy.json["balance"], 6);
  // The ledger replayed from zero gives the balance: the opening row is there once.
  auto ledger = HttpClient(server.consolePort())
                    .post("/admin/v1/ledger", json{{"player_id", early.id}}, kTestAdminToken);
  ASSERT_EQ(outcome(ledger), "200");
  std::int64_t sum = 0;
  int openings = 0;
  for (const auto& e : ledger.json["ledger"])
    if (e["code"] == "GE") {
      sum += e["delta"].get<std::int64_t>();
      openings += e["reason"] == "opening";
    }
  EXPECT_EQ(sum, 6);
  EXPECT_EQ(openings, 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TitleChangeTest, ::testing::ValuesIn(kServerKinds));

TEST(HealthTest, FullDiskIsReportedAndRecovers) {
  if (std::system("unshare -rm sh -c 'mount -t tmpfs -o size=4m none /tmp' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "mounting a tmpfs is not allowed here; the full-disk health check is skipped";
  std::vector<std::string> prefix = {
      "/usr/bin/unshare", "-rm", "/bin/sh", "-c",
      "mkdir -p {dir}/disk && mount -t tmpfs -o size=2m none {dir}/disk && exec \"$0\" \"$@\""};
  ServerProcess server("{dir}/disk/hilo.db", testConfig(R"("health_probe_seconds": 1)"), {},
                       prefix);
  HttpClient client(server.port());
  const Player me = loginDevice(client, "full-disk");
  EXPECT_EQ(outcome(client.get("/healthz")), "200");
  // The server's own view of its folder: the tmpfs lives in its mount namespace only.
  const std::filesystem::path disk = std::filesystem::path("/proc") / std::to_string(server.pid()) /
                                     "root" / server.dir().path().relative_path() / "disk";
  {
    std::ofstream fill(disk / "fill", std::ios::binary);
    const std::string block(64 * 1024, 'x');
    for (int i = 0; i < 64 && fill; ++i) fill.write(block.data(), block.size());
  }
  std::string add;
  for (int i = 0; i < 200 && add != "503 ServiceUnavailable"; ++i)
    add = outcome(client.post("/v1/currency/add", json{{"code", "CO"}, {"amount", 1}}, me.token));
  EXPECT_EQ(add, "503 ServiceUnavailable");
  EXPECT_EQ(outcome(client.get("/healthz")), "503 ServiceUnavailable");
  std::filesystem::remove(disk / "fill");
  std::string health;
  for (int i = 0; i < 100 && health != "200"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    health = outcome(client.get("/healthz"));
  }
  EXPECT_EQ(health, "200") << "the probe's next write succeeded";
  EXPECT_EQ(outcome(client.post("/v1/currency/add", json{{"code", "CO"}, {"amount", 1}}, me.token)),
            "200");
}

}  // namespace
}  // namespace hilo::server::test
