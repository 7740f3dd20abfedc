// Limits that hold: per account as well as per address, an IPv6 /64 as one address, a
// forwarded address only from a trusted proxy, sessions counted only when they exist, admin
// calls limited, a short admin token refused, and password hashing on a few slots of its own
// threads.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <future>
#include <thread>

#include "server/domain/hash_slots.h"
#include "tests/server/support/edge_socket.h"
#include "tests/server/support/protocol_client.h"
#include "tests/server/support/shared_servers.h"

namespace hilo::server::test {
namespace {

using nlohmann::json;

// The bytes of one e-mail login, sent as the proxy at 127.0.0.1 would when `client` names the
// caller.
std::string emailLoginRequest(const std::string& email, const std::string& password,
                              const std::string& client = "") {
  const std::string body = json{{"title", "HILO"}, {"email", email}, {"password", password}}.dump();
  return "POST /v1/login/email HTTP/1.1\r\nHost: x\r\n" +
         (client.empty() ? "" : "X-Forwarded-For: 198.51.100.9, " + client + "\r\n") +
         "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

std::string emailLogin(HttpClient& http, const std::string& email, const std::string& password,
                       const std::string& client = "") {
  return outcome(http.raw(emailLoginRequest(email, password, client)));
}

// The status line and headers of the next answer on `socket`.
std::string answerHead(EdgeSocket& socket) {
  std::string bytes;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (bytes.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < until) {
    const std::string more = socket.receive();
    if (more.empty()) break;
    bytes += more;
  }
  return bytes.substr(0, bytes.find("\r\n\r\n"));
}

void registerAccount(HttpClient& http, const std::string& email) {
  auto r = http.post("/v1/register", json{{"title", "HILO"},
                                          {"display_name", "L"},
                                          {"email", email},
                                          {"password", "right password"}});
  ASSERT_EQ(outcome(r), "200") << r.body;
}

TEST(LoginLimitTest, GuessesAtOneAccountFromManyAddressesMeetItsLimit) {
  TempDir dir;
  ServerProcess server(dir.file("db.sqlite"),
                       testConfig(R"("logins_per_minute": 0, "account_logins_per_minute": 0.001,
                                     "account_login_burst": 3, "trusted_proxies": ["127.0.0.1"])"));
  HttpClient http(server.port());
  registerAccount(http, "target@example.com");
  registerAccount(http, "bystander@example.com");
  std::vector<std::string> outcomes;
  for (int i = 1; i <= 5; ++i)
    outcomes.push_back(emailLogin(http, "Target@example.com", "guess " + std::to_string(i),
                                  "203.0.113." + std::to_string(i)));
  EXPECT_EQ(outcomes, (std::vector<std::string>{"401 InvalidCredentials", "401 InvalidCredentials",
                                                "401 InvalidCredentials", "429 RateLimited",
                                                "429 RateLimited"}));
  EXPECT_EQ(emailLogin(http, "bystander@example.com", "right password", "203.0.113.9"), "200");
}

TEST(LoginLimitTest, AnAddressIsItsIpv6Slash64AndForwardedOnlyFromATrustedProxy) {
  struct Case {
    std::string name;
    std::string trusted;                // trusted_proxies
    std::vector<std::string> callers;   // X-Forwarded-For of each login, in turn
    std::vector<std::string> outcomes;  // with a burst of 2
  };
  const std::vector<Case> cases = {
      {"one /64 is one address",
       R"(["127.0.0.1"])",
       {"2001:db8::1", "2001:db8::2", "2001:db8::ffff:1", "2001:db8:0:1::1"},
       {"200", "200", "429 RateLimited", "200"}},
      {"IPv4 addresses apart",
       R"(["127.0.0.1"])",
       {"192.0.2.1", "192.0.2.1", "192.0.2.1", "192.0.2.2"},
       {"200", "200", "429 RateLimited", "200"}},
      {"an untrusted peer's header is ignored",
       R"([])",
       {"192.0.2.1", "192.0.2.2", "192.0.2.3", "192.0.2.4"},
       {"200", "200", "429 RateLimited", "429 RateLimited"}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ServerProcess server(dir.file("db.sqlite"),
                         testConfig(R"("logins_per_minute": 0.001, "login_burst": 2,
                                       "account_logins_per_minute": 0, "trusted_proxies": )" +
                                    c.trusted));
    HttpClient http(server.port());
    std::vector<std::string> got;
    for (const auto& caller : c.callers) {
      const std::string body =
          json{{"title", "HILO"}, {"device_id", "d-" + caller}, {"create", true}}.dump();
      got.push_back(outcome(http.raw(
          "POST /v1/login/device HTTP/1.1\r\nHost: x\r\nX-Forwarded-For: " + caller +
          "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
          "\r\n\r\n" + body)));
    }
    EXPECT_EQ(got, c.outcomes) << c.name;
  }
}

TEST(LoginLimitTest, ALoginTheAddressLimitRefusesIsAnsweredFromItsHeaderAlone) {
  TempDir dir;
  ServerProcess server(dir.file("db.sqlite"),
                       testConfig(R"("logins_per_minute": 0.001, "login_burst": 1,
                                     "account_logins_per_minute": 0)"));
  const std::string device = json{{"title", "HILO"}, {"device_id", "d"}, {"create", true}}.dump();
  const std::string login = "POST /v1/login/device HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                            std::to_string(device.size()) + "\r\n\r\n" + device;
  EdgeSocket socket(server.port());
  ASSERT_TRUE(socket.send(login));
  EXPECT_EQ(answerHead(socket).rfind("HTTP/1.1 200 ", 0), 0u);
  // Refused with its body beside it: the body is skipped and the connection serves on.
  ASSERT_TRUE(socket.send(login + "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"));
  std::string answers;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (answers.find("{\"ok\":true}") == std::string::npos &&
         std::chrono::steady_clock::now() < until)
    answers += socket.receive();
  EXPECT_EQ(answers.rfind("HTTP/1.1 429 ", 0), 0u) << answers;
  EXPECT_NE(answers.find("\r\nRetry-After: 60000\r\n"), std::string::npos) << answers;
  EXPECT_NE(
      answers.find(R"({"error":"RateLimited","message":"too many logins from this address"})"),
      std::string::npos)
      << answers;
  EXPECT_NE(answers.find("HTTP/1.1 200 "), std::string::npos) << "the next request answered";
  // Refused before its body is read: answered with none sent, then closed.
  EdgeSocket waiting(server.port());
  ASSERT_TRUE(waiting.send(
      "POST /v1/login/email HTTP/1.1\r\nHost: x\r\nContent-Length: 500\r\n\r\n{\"title\""));
  const std::string head = answerHead(waiting);
  EXPECT_EQ(head.rfind("HTTP/1.1 429 ", 0), 0u) << head;
  EXPECT_NE(head.find("Connection: close"), std::string::npos) << head;
  EXPECT_TRUE(waiting.closedByPeer(std::chrono::seconds(20)));
}

TEST(LoginLimitTest, EachLimitSaysWhenItsNextCallIsTaken) {
  struct Case {
    std::string name;
    std::string config;
    std::string target;  // called until refused
    std::string retryAfter;
  };
  const std::vector<Case> cases = {
      {"address, 30 a minute", R"("logins_per_minute": 30, "login_burst": 1,
                                  "account_logins_per_minute": 0)",
       "/v1/login/email", "2"},
      {"account, 10 a minute", R"("logins_per_minute": 0, "account_logins_per_minute": 10,
                                  "account_login_burst": 1)",
       "/v1/login/email", "6"},
      {"session, 0.5 a minute", R"("session_calls_per_minute": 0.5, "session_call_burst": 1)",
       "/v1/inventory", "120"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ServerProcess server(dir.file("db.sqlite"), testConfig(c.config));
    HttpClient http(server.port());
    const Player me = loginDevice(http, "waiting");
    const json body = c.target == "/v1/inventory"
                          ? json::object()
                          : json{{"title", "HILO"}, {"email", "no@example.com"}, {"password", "x"}};
    Reply r;
    for (int i = 0; i < 5 && r.status != 429; ++i) r = http.post(c.target, body, me.token);
    EXPECT_EQ(outcome(r), "429 RateLimited") << c.name;
    EXPECT_EQ(r.header("retry-after"), c.retryAfter) << c.name;
  }
}

// New accounts per address and title in an hour: the default title's 60, a title's own lower
// figure, and a title with none; counted apart per title and per address, and only for
// accounts made (a known device logs in, a refused one makes nothing).
class NewAccountLimitTest : public ::testing::TestWithParam<std::string> {};

TEST_P(NewAccountLimitTest, AnAddressMakesItsTitlesAccountsInAnHourAndNoMore) {
  TempDir dir;
  const std::string db = freshDatabase(GetParam(), dir);
  if (db.empty()) GTEST_SKIP() << "PostgreSQL is not available";
  json hilo = json::parse(std::ifstream(titleFileWith(json::object())));
  json few = hilo, unlimited = hilo;  // HILO keeps the default
  few["id"] = "FEW";
  few["accounts_per_address_per_hour"] = 3;
  unlimited["id"] = "OPEN";
  unlimited["accounts_per_address_per_hour"] = 0;
  const std::string titles = dir.file("titles.json");
  std::ofstream(titles) << json::array({hilo, few, unlimited}).dump();
  ServerProcess server(db, testConfig(R"("logins_per_minute": 0, "trusted_proxies": ["127.0.0.1"],
                                         "titles": [")" +
                                      titles + R"("])"));
  HttpClient http(server.port());
  const auto send = [&](const std::string& path, const json& body, const std::string& from) {
    const std::string text = body.dump();
    return http.raw("POST " + path + " HTTP/1.1\r\nHost: x\r\nX-Forwarded-For: " + from +
                    "\r\nContent-Type: application/json\r\nContent-Length: " +
                    std::to_string(text.size()) + "\r\n\r\n" + text);
  };
  const auto device = [&](const std::string& title, const std::string& id,
                          const std::string& from) {
    return send("/v1/login/device", {{"title", title}, {"device_id", id}, {"create", true}}, from);
  };
  const auto made = [&](const std::string& title, int count, const std::string& from) {
    for (int i = 0; i < count; ++i) {
      const Reply r = device(title, title + "-" + from + "-" + std::to_string(i), from);
      if (outcome(r) != "200" || !r.json.value("created", false)) return i;
    }
    return count;
  };
  struct Case {
    std::string title;
    int allowed;  // -1: no limit (as many as tried)
  };
  for (const Case& c : {Case{"HILO", 60}, Case{"FEW", 3}, Case{"OPEN", -1}}) {
    const int tried = c.allowed < 0 ? 100 : c.allowed;
    ASSERT_EQ(made(c.title, tried, "203.0.113.7"), tried) << c.title;
    const Reply next = device(c.title, c.title + "-one too many", "203.0.113.7");
    if (c.allowed < 0) {
      EXPECT_EQ(outcome(next), "200") << c.title;
      continue;
    }
    EXPECT_EQ(outcome(next), "429 RateLimited") << c.title;
    EXPECT_NE(next.body.find("too many new accounts from this address"), std::string::npos)
        << next.body;
    // Nothing was made: the device is still unknown when the address may make one again.
    const Reply refused =
        send("/v1/login/device",
             {{"title", c.title}, {"device_id", c.title + "-one too many"}, {"create", false}},
             "203.0.113.8");
    EXPECT_EQ(outcome(refused), "404 AccountNotFound") << refused.body;
    // A known device logs in; an e-mail registration is a new account and is refused too.
    EXPECT_EQ(outcome(device(c.title, c.title + "-203.0.113.7-0", "203.0.113.7")), "200");
    EXPECT_EQ(outcome(send("/v1/register",
                           {{"title", c.title},
                            {"display_name", "N"},
                            {"email", c.title + "@example.com"},
                            {"password", "a password"}},
                           "203.0.113.7")),
              "429 RateLimited");
    // Another address is not held back.
    EXPECT_EQ(made(c.title, 1, "198.51.100.7"), 1) << c.title;
  }
}

INSTANTIATE_TEST_SUITE_P(Storage, NewAccountLimitTest, ::testing::ValuesIn(kServerKinds),
                         [](const ::testing::TestParamInfo<std::string>& kind) {
                           return kind.param;
                         });

TEST(SessionLimitTest, MadeUpTokensCostNoBucketAndRealSessionsMeetTheirLimit) {
  TempDir dir;
  ServerProcess server(dir.file("db.sqlite"),
                       testConfig(R"("session_calls_per_minute": 0.001, "session_call_burst": 2)"));
  HttpClient http(server.port());
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(outcome(http.post("/v1/inventory", json::object(),
                                std::string(4000, static_cast<char>('a' + i % 26)))),
              "401 NotAuthenticated");
  const Player me = loginDevice(http, "limited-session");
  EXPECT_EQ(outcome(http.post("/v1/inventory", json::object(), me.token)), "200");
  EXPECT_EQ(outcome(http.post("/v1/inventory", json::object(), me.token)), "200");
  EXPECT_EQ(outcome(http.post("/v1/inventory", json::object(), me.token)), "429 RateLimited");
}

TEST(AdminLimitTest, AdminCallsAreLimitedPerAddressBeforeTheTokenIsChecked) {
  TempDir dir;
  ServerProcess server(dir.file("db.sqlite"),
                       testConfig(R"("admin_calls_per_minute": 0.001, "admin_call_burst": 3)"));
  HttpClient http(server.consolePort());
  EXPECT_EQ(outcome(http.get("/admin/v1/players", "wrong-token")), "401 NotAuthenticated");
  EXPECT_EQ(outcome(http.get("/admin/v1/players", "wrong-token")), "401 NotAuthenticated");
  EXPECT_EQ(outcome(http.get("/admin/v1/players", kTestAdminToken)), "200");
  EXPECT_EQ(outcome(http.get("/admin/v1/players", kTestAdminToken)), "429 RateLimited");
}

TEST(AdminLimitTest, AnAdminTokenShorterThan32BytesStopsTheServer) {
  TempDir dir;
  const std::string command = "HILO_ADMIN_TOKEN=0123456789abcdef0123456789abcde timeout 30 " +
                              std::string(HILO_SERVER_BINARY) + " --db memory: --listen " +
                              "127.0.0.1:0 2>&1 </dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  char line[512] = {};
  std::string out;
  while (std::fgets(line, sizeof line, pipe) != nullptr) out += line;
  const int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << out;
  EXPECT_EQ(out, "HILO_ADMIN_TOKEN takes at least 32 bytes\n");
}

TEST(HashSlotTest, PastItsSlotsALoginIsRefusedAtOnceAndOtherCallsGoOn) {
  TempDir dir;
  ServerProcess server(dir.file("db.sqlite"),
                       testConfig(R"("password_hash_slots": 1, "password_cost": "interactive",
                                     "logins_per_minute": 0, "account_logins_per_minute": 0)"));
  {
    HttpClient http(server.port());
    registerAccount(http, "hasher@example.com");
  }
  // Eight logins at once, each an argon2id of 64 MiB, meet the single slot.
  std::atomic<int> refused = 0;
  std::atomic<int> passed = 0;
  std::atomic<bool> hashing = true;
  std::vector<std::thread> logins;
  for (int t = 0; t < 8; ++t)
    logins.emplace_back([&] {
      HttpClient http(server.port());
      for (int i = 0; i < 3; ++i) {
        const std::string o = emailLogin(http, "hasher@example.com", "right password");
        (o == "429 RateLimited" ? refused : passed) += o == "200" || o == "429 RateLimited";
      }
    });
  HttpClient probe(server.port());
  int healthy = 0;
  std::thread health([&] {
    while (hashing) {
      healthy += outcome(probe.get("/healthz")) == "200";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  for (auto& t : logins) t.join();
  hashing = false;
  health.join();
  EXPECT_EQ(refused + passed, 24) << "every login answered 200 or RateLimited";
  EXPECT_GT(refused, 0);
  EXPECT_GT(passed, 0);
  EXPECT_GT(healthy, 0);
}

TEST(HashPoolTest, AFullPoolRefusesAtOnceAndWorkPastItsHashLetsTheNextIn) {
  std::promise<void> hashing, hashDone, storeDone, nextRan;
  std::promise<bool> ownSlot;
  auto letHashEnd = std::make_shared<std::promise<void>>();
  auto hashEnds = letHashEnd->get_future().share();
  auto storeEnds = storeDone.get_future().share();
  HashPool pool(1);  // after what its work uses: it ends first and waits for that work
  ASSERT_TRUE(pool.trySubmit([&, hashEnds, storeEnds] {
    {
      auto slot = pool.slotHere();  // the one the work was taken with
      ownSlot.set_value(slot.has_value());
      hashing.set_value();
      hashEnds.wait();
    }
    hashDone.set_value();
    storeEnds.wait();  // the storage calls after the hash
  }));
  hashing.get_future().wait();
  EXPECT_TRUE(ownSlot.get_future().get());
  EXPECT_FALSE(pool.trySubmit([] {})) << "the one slot hashes";
  EXPECT_FALSE(pool.slotHere()) << "nor is it free off the pool";
  letHashEnd->set_value();
  hashDone.get_future().wait();
  ASSERT_TRUE(pool.trySubmit([&] {
    EXPECT_TRUE(pool.slotHere().has_value());
    nextRan.set_value();
  }));
  EXPECT_EQ(nextRan.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready)
      << "the next hash ran while the first work was still at its storage calls";
  storeDone.set_value();
}

// One I/O thread and two hashing slots at the default cost: whatever that thread serves while
// both slots hash proves the hashes run elsewhere.
constexpr int kSlots = 2;
std::string oneLoopConfig() {
  return testConfig(R"("threads": 1, "password_hash_slots": 2, "password_cost": "interactive",
                       "logins_per_minute": 0, "account_logins_per_minute": 0)");
}

// The status of the answer waiting on `socket`; 0 when the server closed it instead.
int answerStatus(EdgeSocket& socket) {
  const std::string head = socket.receive();
  return head.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(head.substr(9, 3)) : 0;
}

// Logins sent at once on connections of their own, each with its answer once read (-1 before).
struct LoginBurst {
  std::vector<std::unique_ptr<EdgeSocket>> sockets;
  std::vector<int> status;

  LoginBurst(unsigned short port, int count) : status(static_cast<std::size_t>(count), -1) {
    for (int i = 0; i < count; ++i) sockets.push_back(std::make_unique<EdgeSocket>(port));
    for (auto& s : sockets)
      EXPECT_TRUE(s->send(emailLoginRequest("hasher@example.com", "right password")));
  }
  // Reads answers as they come until `count` are in; how many of those were refused.
  int firstAnswers(std::size_t count) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::size_t answered = 0;
    int refused = 0;
    while (answered < count && std::chrono::steady_clock::now() < until)
      for (std::size_t i = 0; i < sockets.size() && answered < count; ++i)
        if (status[i] == -1 && sockets[i]->readable(std::chrono::milliseconds(1))) {
          status[i] = answerStatus(*sockets[i]);
          refused += status[i] == 429;
          ++answered;
        }
    return refused;
  }
  int unanswered() const { return static_cast<int>(std::count(status.begin(), status.end(), -1)); }
  // Of those not yet read, how many have nothing waiting.
  int stillHashing() const {
    int n = 0;
    for (std::size_t i = 0; i < sockets.size(); ++i)
      n += status[i] == -1 && !sockets[i]->readable();
    return n;
  }
  void readTheRest() {
    for (std::size_t i = 0; i < sockets.size(); ++i)
      if (status[i] == -1) status[i] = answerStatus(*sockets[i]);
  }
};

TEST(HashSlotTest, OnOneIoThreadOtherCallsAreAnsweredWhileEverySlotHashes) {
  constexpr int kPast = 4;  // logins past the slots
  TempDir dir;
  ServerProcess server(dir.file("db.sqlite"), oneLoopConfig());
  HttpClient probe(server.port());
  registerAccount(probe, "hasher@example.com");
  const Player bystander = loginDevice(probe, "bystander");
  // Shown when every login past the slots is refused while the two in the slots are still
  // unanswered, and the other connection's calls are answered before them too. A round a busy
  // machine blurs (a hash done before the last login was read) is run again.
  bool shown = false;
  for (int round = 0; round < 5 && !shown; ++round) {
    LoginBurst burst(server.port(), kSlots + kPast);
    const int refused = burst.firstAnswers(kPast);
    EXPECT_EQ(outcome(probe.get("/healthz")), "200");
    EXPECT_EQ(outcome(probe.post("/v1/inventory", json::object(), bystander.token)), "200");
    shown = refused == kPast && burst.stillHashing() == kSlots;
    burst.readTheRest();
    for (int s : burst.status) EXPECT_TRUE(s == 200 || s == 429) << s;
    if (shown) {
      EXPECT_EQ(std::count(burst.status.begin(), burst.status.end(), 200), kSlots);
    }
  }
  EXPECT_TRUE(shown) << "no round had the I/O thread answer while both slots hashed";
}

TEST(HashSlotTest, AHashThatOutlastsTheIdleTimeoutIsStillAnswered) {
  TempDir dir;
  ServerProcess server(dir.file("db.sqlite"),
                       testConfig(R"("idle_timeout_seconds": 1, "password_cost": "moderate",
                                     "password_hash_slots": 1, "logins_per_minute": 0,
                                     "account_logins_per_minute": 0)"));
  {
    HttpClient http(server.port());
    registerAccount(http, "hasher@example.com");
  }
  // Sent late in the idle second, its hash of 256 MiB runs past the end of that second.
  EdgeSocket socket(server.port());
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  ASSERT_TRUE(socket.send(emailLoginRequest("hasher@example.com", "right password")));
  EXPECT_EQ(answerStatus(socket), 200);
}

TEST(HashSlotTest, AnAnswerFromTheHashingThreadsKeepsItsRequestId) {
  TempDir dir;
  ServerProcess server(dir.file("db.sqlite"), testConfig(R"("log_level": "debug")"));
  const std::string body = json{
      {"title", "HILO"},
      {"display_name", "L"},
      {"email", "logged@example.com"},
      {"password",
       "right password"}}.dump();
  auto r = exchange(server.port(), "POST", "/v1/register", body, "", "X-Request-Id: hashed-1\r\n");
  EXPECT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.header("x-request-id"), "hashed-1");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::ifstream log(server.logFile());
  int logged = 0;
  for (std::string line; std::getline(log, line);)
    logged += line.find("path=/v1/register ") != std::string::npos &&
              line.find(" request_id=hashed-1") != std::string::npos;
  EXPECT_EQ(logged, 1);
}

TEST(HashSlotTest, SigtermAnswersTheHashesInFlightThenStops) {
  // A round counts once the login past the slots came back refused first: the other two
  // were hashing when SIGTERM came.
  bool shown = false;
  for (int round = 0; round < 3 && !shown; ++round) {
    TempDir dir;
    ServerProcess server(dir.file("db.sqlite"), oneLoopConfig());
    {
      HttpClient http(server.port());
      registerAccount(http, "hasher@example.com");
    }
    LoginBurst burst(server.port(), kSlots + 1);
    shown = burst.firstAnswers(1) == 1;
    EXPECT_EQ(server.stop(), 0);
    burst.readTheRest();
    if (shown) {
      EXPECT_EQ(std::count(burst.status.begin(), burst.status.end(), 200), kSlots);
      for (auto& s : burst.sockets) EXPECT_TRUE(s->closedByPeer(std::chrono::seconds(5)));
    }
  }
  EXPECT_TRUE(shown) << "no round had both slots hashing when SIGTERM came";
}

}  // namespace
}  // namespace hilo::server::test
