// Two hilo-server processes on one PostgreSQL database behave as one: an attack split across
// them meets the same login limits, session limit, bans and earning ceilings as against one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/server/support/protocol_client.h"
#include "tests/server/support/shared_servers.h"

namespace hilo::server::test {
namespace {

using nlohmann::json;

// A call as the trusted proxy at 127.0.0.1 forwards it for `client`.
std::string forwarded(HttpClient& http, const std::string& path, const json& body,
                      const std::string& client, const std::string& token = "") {
  const std::string text = body.dump();
  return outcome(
      http.raw("POST " + path + " HTTP/1.1\r\nHost: x\r\nX-Forwarded-For: " + client + "\r\n" +
               (token.empty() ? "" : "Authorization: Bearer " + token + "\r\n") +
               "Content-Type: application/json\r\nContent-Length: " + std::to_string(text.size()) +
               "\r\n\r\n" + text));
}

class TwoServersOneStore : public ::testing::Test {
 protected:
  void SetUp() override {
    url_ = freshDatabase("postgres", dir_);
    if (url_.empty()) GTEST_SKIP() << "PostgreSQL is not available (HILO_TEST_PG_URL unset)";
  }
  // Both servers on the one database, with the limits of `limits` beside a trusted proxy.
  void start(const std::string& limits) {
    const std::string config = testConfig(R"("trusted_proxies": ["127.0.0.1"], )" + limits);
    a_ = std::make_unique<ServerProcess>(url_, config);
    b_ = std::make_unique<ServerProcess>(url_, config);
    httpA_ = std::make_unique<HttpClient>(a_->port());
    httpB_ = std::make_unique<HttpClient>(b_->port());
  }
  // The two servers in turn: A for even i, B for odd.
  HttpClient& either(int i) { return i % 2 == 0 ? *httpA_ : *httpB_; }
  Player login(HttpClient& http, const std::string& device, const std::string& client) {
    auto r = http.raw([&] {
      const std::string text =
          json{{"title", "HILO"}, {"device_id", device}, {"create", true}}.dump();
      return "POST /v1/login/device HTTP/1.1\r\nHost: x\r\nX-Forwarded-For: " + client +
             "\r\nContent-Type: application/json\r\nContent-Length: " +
             std::to_string(text.size()) + "\r\n\r\n" + text;
    }());
    EXPECT_EQ(r.status, 200) << r.body;
    return Player{r.json.value("player_id", ""), r.json.value("session", "")};
  }

  TempDir dir_;
  std::string url_;
  std::unique_ptr<ServerProcess> a_, b_;
  std::unique_ptr<HttpClient> httpA_, httpB_;
};

TEST_F(TwoServersOneStore, LimitsCountCallsToBothServersTogether) {
  // Limits that refill too slowly to matter while the test runs.
  start(R"("logins_per_minute": 0.001, "login_burst": 2, "account_logins_per_minute": 0.001,
           "account_login_burst": 3, "session_calls_per_minute": 0.001, "session_call_burst": 4)");
  // Password guesses at one account from new addresses, alternating between the servers.
  ASSERT_EQ(forwarded(*httpA_, "/v1/register",
                      {{"title", "HILO"},
                       {"display_name", "T"},
                       {"email", "target@example.com"},
                       {"password", "right password"}},
                      "203.0.113.200"),
            "200");
  std::vector<std::string> guesses;
  for (int i = 0; i < 6; ++i)
    guesses.push_back(
        forwarded(either(i), "/v1/login/email",
                  {{"title", "HILO"}, {"email", "target@example.com"}, {"password", "guess"}},
                  "203.0.113." + std::to_string(i + 1)));
  EXPECT_EQ(guesses, (std::vector<std::string>{"401 InvalidCredentials", "401 InvalidCredentials",
                                               "401 InvalidCredentials", "429 RateLimited",
                                               "429 RateLimited", "429 RateLimited"}));

  // Logins from one address.
  std::vector<std::string> logins;
  for (int i = 0; i < 4; ++i)
    logins.push_back(
        forwarded(either(i), "/v1/login/device",
                  {{"title", "HILO"}, {"device_id", "d" + std::to_string(i)}, {"create", true}},
                  "198.51.100.7"));
  EXPECT_EQ(logins, (std::vector<std::string>{"200", "200", "429 RateLimited", "429 RateLimited"}));

  // Calls of one session.
  const Player p = login(*httpA_, "busy", "198.51.100.8");
  std::vector<std::string> calls;
  for (int i = 0; i < 6; ++i)
    calls.push_back(outcome(either(i).post("/v1/inventory", json::object(), p.token)));
  EXPECT_EQ(calls, (std::vector<std::string>{"200", "200", "200", "200", "429 RateLimited",
                                             "429 RateLimited"}));
}

TEST_F(TwoServersOneStore, ABanThroughOneServerEndsASessionOnTheOtherWithinASecond) {
  start(R"("logins_per_minute": 0)");
  const Player p = login(*httpB_, "cheater", "198.51.100.9");
  ASSERT_EQ(outcome(httpB_->post("/v1/inventory", json::object(), p.token)), "200");  // cached
  ASSERT_EQ(outcome(HttpClient(a_->consolePort())
                        .post("/admin/v1/players/ban", {{"player_id", p.id}, {"banned", true}},
                              kTestAdminToken)),
            "200");
  // B reads the revocation counter again once its copy is a second old.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(outcome(httpB_->post("/v1/inventory", json::object(), p.token)),
            "401 NotAuthenticated");
  EXPECT_EQ(
      forwarded(*httpB_, "/v1/login/device",
                {{"title", "HILO"}, {"device_id", "cheater"}, {"create", true}}, "198.51.100.10"),
      "403 PlayerBanned");
}

TEST_F(TwoServersOneStore, ABurstOfCreditsSplitAcrossBothStaysUnderTheOneCeiling) {
  start(R"("logins_per_minute": 0)");
  const Player p = login(*httpA_, "burst", "198.51.100.11");
  // Four senders a server, each with its own connection, 150 won rounds each.
  constexpr int kSenders = 8, kEach = 150;
  std::atomic<int> accepted{0}, refused{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s)
    senders.emplace_back([&, s] {
      HttpClient http(s % 2 == 0 ? a_->port() : b_->port(), false);
      for (int i = 0; i < kEach; ++i) {
        const std::string o =
            outcome(http.post("/v1/currency/add", {{"code", "CO"}, {"amount", 1}}, p.token));
        if (o == "200") ++accepted;
        if (o == "403 CreditRefused") ++refused;
      }
    });
  for (auto& t : senders) t.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(accepted + refused, kSenders * kEach);
  // A new account's start (400) and what the fastest play earns meanwhile (11100 an hour).
  EXPECT_LE(accepted.load(), 400 + static_cast<int>(11100.0 / 3600 * (seconds + 1)) + 1);
  EXPECT_GT(refused.load(), 0);
  auto inventory = httpB_->post("/v1/inventory", json::object(), p.token);
  EXPECT_EQ(inventory.json["currencies"]["CO"], accepted.load());
}

}  // namespace
}  // namespace hilo::server::test
