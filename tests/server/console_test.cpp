// The operator console's sign-in, cookie session and CSRF checks, against a real hilo-server.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "server/api/console.h"
#include "tests/server/support/http_client.h"
#include "tests/server/support/server_process.h"

namespace hilo::server::test {
namespace {

using nlohmann::json;

// One request as the tests describe it. Calls are filled by position, and the first three fields
// are all strings, so changing their order would still compile and send the wrong requests.
struct Call {
  std::string method = "GET";
  std::string target;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// Signs in and calls the console over hand-written HTTP, so that a test decides exactly which
// Origin, Cookie and CSRF headers are sent. One server serves the whole suite, which means that
// settings, sessions and the shifted clock carry over from test to test. A test that changes a
// setting has to put it back.
class ConsoleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ =
        new ServerProcess("memory:", testConfig(R"("test_mode": true, "console_idle_seconds": 600,
                                 "console_session_seconds": 3600,
                                 "trusted_proxies": ["127.0.0.2"])"));
  }
  static void TearDownTestSuite() { delete server_; }

  // Has to name the same host and port as the Host header from host(), as sign-ins and changes are
  // refused when the origin is a different one.
  std::string origin() const {
    return "http://127.0.0.1:" + std::to_string(server_->consolePort());
  }
  std::string host() const { return "127.0.0.1:" + std::to_string(server_->consolePort()); }

  // Adds Host, Content-Length and Connection itself, so callers must not pass these in the
  // headers. No admin token is added: a call is let in by its cookie or not at all.
  Reply send(const Call& c) {
    std::string bytes = c.method + " " + c.target + " HTTP/1.1\r\nHost: " + host() + "\r\n";
    for (const auto& [name, value] : c.headers) bytes += name + ": " + value + "\r\n";
    bytes += "Content-Length: " + std::to_string(c.body.size()) + "\r\nConnection: close\r\n\r\n";
    return HttpClient(server_->consolePort()).raw(bytes + c.body);
  }

  // The token goes into the form body without URL encoding, so it must not hold characters such as
  // & or +.
  Reply signIn(const std::string& token, const std::string& from) {
    return send({"POST",
                 "/admin/sign-in",
                 "token=" + token,
                 {{"Origin", from}, {"Content-Type", "application/x-www-form-urlencoded"}}});
  }

  // Signs in; the cookie's "name=value" and the session's CSRF token.
  std::pair<std::string, std::string> session() {
    const Reply r = signIn(kTestAdminToken, origin());
    // EXPECT is used since ASSERT can't return from a function with a result. After a failed
    // sign-in the pair comes back useless, and the caller's own checks have to catch it.
    EXPECT_EQ(r.status, 303);
    const std::string set = r.header("set-cookie");
    // Drops the attributes: "name=id; HttpOnly" becomes "name=id", which is the form a browser
    // sends back.
    const std::string cookie = set.substr(0, set.find(';'));
    // The CSRF token isn't part of the sign-in reply used here; it is read from the session with
    // the new cookie.
    const Reply s = send({"GET", "/admin/session", "", {{"Cookie", cookie}}});
    EXPECT_EQ(s.status, 200) << s.body;
    return {cookie, s.json.value("csrf", "")};
  }

  // An empty `csrf` or `from` leaves that header out, which is how the tests send a request
  // without one.
  Reply consoleCall(const std::string& target, const json& body, const std::string& cookie,
                    const std::string& csrf, const std::string& from) {
    Call c{"POST", target, body.dump(), {{"Cookie", cookie}, {"Content-Type", "application/json"}}};
    if (!csrf.empty()) c.headers.emplace_back("X-CSRF-Token", csrf);
    if (!from.empty()) c.headers.emplace_back("Origin", from);
    return send(c);
  }

  // Reads through the token API, independent of the cookie session under test. A setting that is
  // absent and one set to "" both come back as "".
  std::string maintenance() {
    const Reply r =
        HttpClient(server_->consolePort())
            .post("/admin/v1/title-settings/list", {{"title", "HILO"}}, kTestAdminToken);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json["settings"].value("ServerMaintenance", "");
  }

  // Shifts add up across calls and tests. A failed ASSERT in here leaves this helper only, and the
  // test goes on.
  void shiftClock(std::int64_t seconds) {
    ASSERT_EQ(HttpClient(server_->consolePort())
                  .post("/admin/v1/test/clock", {{"shift_seconds", seconds}}, kTestAdminToken)
                  .status,
              200);
  }

  static ServerProcess* server_;
};
ServerProcess* ConsoleTest::server_ = nullptr;

TEST_F(ConsoleTest, ThePageComesWithAStrictPolicy) {
  for (const char* target : {"/admin/", "/admin/index.html", "/admin/console.js"}) {
    const Reply r = send({"GET", target, "", {}});
    ASSERT_EQ(r.status, 200) << target;
    const std::string policy = r.header("content-security-policy");
    EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << target;
    EXPECT_NE(policy.find("script-src 'self'"), std::string::npos) << target;
    // One search covers both 'unsafe-inline' and 'unsafe-eval', in whichever directive they might
    // stand.
    EXPECT_EQ(policy.find("unsafe"), std::string::npos) << target;
    EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << target;
    EXPECT_EQ(r.header("x-content-type-options"), "nosniff") << target;
    EXPECT_EQ(r.header("cache-control"), "no-store") << target;
  }
  EXPECT_EQ(send({"GET", "/admin", "", {}}).header("location"), "/admin/");
  // send() writes the target as it is, so the ".." reaches the server without being resolved by a
  // client first.
  for (const char* target : {"/admin/../README.md", "/admin/missing.js", "/admin/.hidden"})
    EXPECT_EQ(send({"GET", target, "", {}}).status, 404) << target;
}

TEST_F(ConsoleTest, SignInKeepsARandomSessionIdInAStrictCookie) {
  struct Case {
    const char* what;
    std::string token, from;
    std::vector<std::pair<std::string, std::string>> extra;
    int status;
    std::string location;
  };
  // A bad token is answered with a redirect back to the page, a bad or absent Origin with a plain
  // 403 and no location, even when the token is right.
  const Case cases[] = {
      {"wrong token",
       "not-the-admin-token-0123456789abcdef",
       origin(),
       {},
       303,
       "/admin/?signin=wrong"},
      {"empty token", "", origin(), {}, 303, "/admin/?signin=wrong"},
      {"another site's form", kTestAdminToken, "http://evil.test", {}, 403, ""},
      {"no origin", kTestAdminToken, "", {}, 403, ""},
      {"plain http", kTestAdminToken, origin(), {}, 303, "/admin/"},
      // TLS is believed only from a trusted proxy; this peer is not one.
      {"https claimed by the caller",
       kTestAdminToken,
       origin(),
       {{"X-Forwarded-Proto", "https"}},
       303,
       "/admin/"},
  };
  for (const auto& c : cases) {
    Call call{"POST", "/admin/sign-in", "token=" + c.token, c.extra};
    if (!c.from.empty()) call.headers.emplace_back("Origin", c.from);
    const Reply r = send(call);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.header("location"), c.location) << c.what;
    const std::string cookie = r.header("set-cookie");
    // The location "/admin/" marks the cases that succeed. All others must not hand out a cookie.
    if (c.location != "/admin/") {
      EXPECT_EQ(cookie, "") << c.what;
      continue;
    }
    // rfind from position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(cookie.rfind(std::string(kConsoleCookie) + "=", 0), 0u) << cookie;
    // Takes what lies between the first '=' and the first ';'. In "n=abc; X" these are at 1 and 5,
    // which gives 5 - 1 - 1 = 3 characters, "abc".
    const std::string id =
        cookie.substr(cookie.find('=') + 1, cookie.find(';') - cookie.find('=') - 1);
    EXPECT_EQ(id.size(), 64u) << cookie;
    EXPECT_EQ(cookie.find(kTestAdminToken), std::string::npos) << cookie;
    for (const char* attribute : {"; HttpOnly", "; SameSite=Strict", "; Path=/admin"})
      EXPECT_NE(cookie.find(attribute), std::string::npos) << attribute << " in " << cookie;
    // These sign-ins came over plain HTTP, where a browser would not keep a Secure cookie. The
    // case with a claimed https gets the same cookie.
    EXPECT_EQ(cookie.find("Secure"), std::string::npos) << cookie;
  }
  // Sign-ins have their own lines in the metrics, refused ones apart.
  const std::string metrics = HttpClient(server_->port()).get("/metrics", kTestAdminToken).body;
  // The cases above produced both statuses. Only the presence of the lines is checked, as the
  // counts depend on what other tests sent to the shared server.
  for (const char* line : {R"(hilo_requests_total{route="/admin/sign-in",status="303"})",
                           R"(hilo_requests_total{route="/admin/sign-in",status="403"})"})
    EXPECT_NE(metrics.find(line), std::string::npos) << line << " in\n" << metrics;
}

TEST_F(ConsoleTest, EveryChangeNeedsTheCsrfTokenAndThisOrigin) {
  const auto [cookie, csrf] = session();
  // With an empty token consoleCall would leave the header out, and the cases below would no
  // longer test what they name.
  ASSERT_EQ(csrf.size(), 64u);
  const json on = {{"title", "HILO"}, {"key", "ServerMaintenance"}, {"value", "true"}};
  struct Case {
    const char* what;
    std::string cookie, csrf, from;
    int status;
  };
  // Each case spoils one thing and keeps the rest valid. The unknown session gets 401 instead of
  // 403, since there is no session for the token to belong to.
  const Case refused[] = {
      {"no CSRF token", cookie, "", origin(), 403},
      {"a wrong CSRF token", cookie, std::string(64, 'a'), origin(), 403},
      {"another origin", cookie, csrf, "http://evil.test", 403},
      {"no origin", cookie, csrf, "", 403},
      {"an unknown session", std::string(kConsoleCookie) + "=" + std::string(64, 'b'), csrf,
       origin(), 401},
  };
  for (const auto& c : refused) {
    const Reply r = consoleCall("/admin/v1/title-settings", on, c.cookie, c.csrf, c.from);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    // The status alone wouldn't show that nothing was written, so the setting is read back after
    // each refusal. This needs it to be unset when the test starts.
    EXPECT_EQ(maintenance(), "") << c.what << " changed the setting";
  }
  // The same body with everything right goes through, so the refusals above came from the spoiled
  // part.
  const Reply done = consoleCall("/admin/v1/title-settings", on, cookie, csrf, origin());
  EXPECT_EQ(done.status, 200) << done.body;
  EXPECT_EQ(maintenance(), "true");
  // Another session's CSRF token is no good for this one.
  const auto [otherCookie, otherCsrf] = session();
  // The second sign-in leaves the first session open: its cookie is still valid here, and the
  // refusal is due to the token alone.
  EXPECT_EQ(consoleCall("/admin/v1/title-settings",
                        {{"title", "HILO"}, {"key", "ServerMaintenance"}, {"value", ""}}, cookie,
                        otherCsrf, origin())
                .status,
            403);
  EXPECT_EQ(maintenance(), "true");
  // Reads without a change may be GETs with the cookie alone; the token API is as before.
  EXPECT_EQ(send({"GET", "/admin/v1/players", "", {{"Cookie", cookie}}}).status, 200);
  EXPECT_EQ(HttpClient(server_->consolePort()).get("/admin/v1/players", kTestAdminToken).status,
            200);
  EXPECT_EQ(HttpClient(server_->consolePort()).get("/admin/v1/players", "wrong-token").status, 401);
  EXPECT_EQ(send({"GET", "/admin/v1/players", "", {}}).status, 401);
  // Clears the setting again for the other tests on the shared server.
  ASSERT_EQ(consoleCall("/admin/v1/title-settings",
                        {{"title", "HILO"}, {"key", "ServerMaintenance"}, {"value", ""}}, cookie,
                        csrf, origin())
                .status,
            200);
}

TEST_F(ConsoleTest, SessionsEndWhenIdleAtTheirLimitAndOnSignOut) {
  const auto idle = session();
  const auto busy = session();
  // The session route answers 200 even without a valid session, so the flag has to be read. Asking
  // also counts as use and restarts the idle time.
  const auto alive = [&](const std::string& cookie) {
    const Reply r = send({"GET", "/admin/session", "", {{"Cookie", cookie}}});
    EXPECT_EQ(r.status, 200);
    return r.json.value("signed_in", false);
  };
  // Idle 600 s ends the first; the second is used every 500 s until its 3600 s are up.
  for (int i = 0; i < 7; ++i) {
    // Seven steps of 500 s make 3500 s: each gap is under the idle limit of 600 s and the sum is
    // still under 3600 s.
    shiftClock(500);
    EXPECT_TRUE(alive(busy.first)) << "after " << (i + 1) * 500 << " s";
  }
  // Asked only after the loop, because an earlier look would have kept this session in use.
  EXPECT_FALSE(alive(idle.first));
  // Now 3700 s have passed since sign-in but only 200 s since the last use, so it is the total
  // limit that ends the session and not idleness.
  shiftClock(200);
  EXPECT_FALSE(alive(busy.first)) << "past its 3600 s";

  const auto fresh = session();
  const Reply out =
      consoleCall("/admin/sign-out", json::object(), fresh.first, fresh.second, origin());
  EXPECT_EQ(out.status, 200);
  // Max-Age=0 makes the browser drop its cookie. The checks after it show that the server has
  // ended the session too, for someone who kept the old cookie and CSRF token.
  EXPECT_NE(out.header("set-cookie").find("Max-Age=0"), std::string::npos);
  EXPECT_FALSE(alive(fresh.first));
  EXPECT_EQ(
      consoleCall("/admin/v1/balances", {{"player_id", "0"}}, fresh.first, fresh.second, origin())
          .status,
      401);
  // A sign-out from another site is refused, and the session stays.
  const auto kept = session();
  EXPECT_EQ(
      consoleCall("/admin/sign-out", json::object(), kept.first, "", "http://evil.test").status,
      403);
  EXPECT_TRUE(alive(kept.first));
}

TEST(ConsoleTlsTest, TheCookieIsSecureBehindATlsProxy) {
  ServerProcess server("memory:", testConfig(R"("trusted_proxies": ["127.0.0.1"])"));
  const std::string host = "admin.example.test";
  // The 6 in Content-Length is the length of "token=".
  const std::string bytes = "POST /admin/sign-in HTTP/1.1\r\nHost: " + host +
                            "\r\nOrigin: https://" + host +
                            "\r\nX-Forwarded-Proto: https\r\nX-Forwarded-For: 203.0.113.9\r\n"
                            "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                            std::to_string(6 + std::string(kTestAdminToken).size()) +
                            "\r\nConnection: close\r\n\r\n" + "token=" + kTestAdminToken;
  const Reply r = HttpClient(server.consolePort()).raw(bytes);
  ASSERT_EQ(r.status, 303) << r.body;
  EXPECT_NE(r.header("set-cookie").find("; Secure"), std::string::npos) << r.header("set-cookie");
}

TEST(ConsoleLimitTest, SignInIsRateLimitedLikeEveryAdminCall) {
  // The burst of 3 is used up by the three guesses, and at one call a minute no new one is due
  // before the fourth. A shared server would spoil this count with other calls.
  ServerProcess server("memory:",
                       testConfig(R"("admin_calls_per_minute": 1, "admin_call_burst": 3)"));
  const std::string origin = "http://127.0.0.1:" + std::to_string(server.consolePort());
  const auto signIn = [&](const std::string& token) {
    const std::string body = "token=" + token;
    return HttpClient(server.consolePort())
        .raw("POST /admin/sign-in HTTP/1.1\r\nHost: 127.0.0.1:" +
             std::to_string(server.consolePort()) + "\r\nOrigin: " + origin +
             "\r\nContent-Length: " + std::to_string(body.size()) +
             "\r\nConnection: close\r\n\r\n" + body);
  };
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(signIn("guess-" + std::to_string(i)).header("location"), "/admin/?signin=wrong");
  // Out of calls: even the right token is turned away, with no cookie.
  const Reply limited = signIn(kTestAdminToken);
  // The limit is applied before the token is looked at, so the reply doesn't reveal that this one
  // was right.
  EXPECT_EQ(limited.header("location"), "/admin/?signin=limited");
  EXPECT_EQ(limited.header("set-cookie"), "");
}

TEST(ConsoleCookieTest, ReadsEveryValueOfTheName) {
  struct Case {
    const char* header;
    std::vector<std::string> values;
  };
  // Pairs are split at ';' and trimmed, and the name must match whole, so x_hilo_console is passed
  // over. Repeated names give all values in header order. A name without '=' gives none, while one
  // with nothing after it gives an empty value.
  const Case cases[] = {
      {"", {}},
      {"hilo_console=abc", {"abc"}},
      {"a=1; hilo_console=abc;b=2", {"abc"}},
      {"hilo_console=old; x_hilo_console=no; hilo_console=new", {"old", "new"}},
      {"hilo_console", {}},
      {" hilo_console=  ", {""}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cookieValues(c.header, kConsoleCookie), c.values) << c.header;
}

}  // namespace
}  // namespace hilo::server::test
