// The transport-free layer: routing, forms, geolocation, rate limits, storage faults.
#include <gtest/gtest.h>

#include "server/api/form.h"
#include "server/api/geo_table.h"
#include "server/api/rate_limiter.h"
#include "server/api/router.h"
#include "server/domain/secrets.h"
#include "server/storage/memory_storage.h"

namespace hilo::server::test {
namespace {

// A store whose every call fails as a lost database does.
class DownStorage final : public Storage {
  // One function serves every override, whatever its value type, because a Result of each type can
  // be made from an Error. The tests compare the status and error code but not the message text.
  static Error down() { return fail(ErrorCode::ServiceUnavailable, "storage unavailable"); }

 public:
  // No override looks at its arguments, so none can succeed in part. A pure virtual method added
  // to Storage needs its own override here, or DownStorage becomes abstract and no longer builds
  // as a local object.
  Result<Done> ping() override { return down(); }
  Result<DeviceAccount> deviceAccount(const AccountRecord&, const Balances&, bool) override {
    return down();
  }
  Result<AccountRecord> insertAccount(const AccountRecord&, const Balances&) override {
    return down();
  }
  // A failed lookup is an error, not an empty optional: an empty optional would say that the
  // account does not exist, which a lost database cannot know.
  Result<std::optional<AccountRecord>> findAccount(const std::string&) override { return down(); }
  Result<std::optional<AccountRecord>> findAccountByEmail(const std::string&,
                                                          const std::string&) override {
    return down();
  }
  Result<std::vector<AccountRecord>> listAccounts() override { return down(); }
  Result<std::vector<AccountRecord>> accountsPage(const std::string&, std::int64_t) override {
    return down();
  }
  Result<Done> insertSession(const SessionRecord&) override { return down(); }
  Result<std::optional<SessionRecord>> findSession(const std::string&) override { return down(); }
  Result<Done> setBanned(const std::string&, bool, UnixSeconds, const AuditEntry*) override {
    return down();
  }
  // Answering false here would mean "not banned"; the error keeps an unknown state apart from a
  // clear one.
  Result<bool> isBanned(const std::string&) override { return down(); }
  Result<std::int64_t> revocationEpoch() override { return down(); }
  Result<std::int64_t> deleteExpiredSessions(UnixSeconds, std::int64_t) override { return down(); }
  Result<Balances> balances(const std::string&) override { return down(); }
  Result<std::int32_t> applyDelta(const std::string&, const std::string&, std::int64_t,
                                  const std::string&, UnixSeconds, const KeyedWrite*,
                                  const CreditCeiling*, const ViewClaim*) override {
    return down();
  }
  Result<std::int32_t> setBalance(const std::string&, const std::string&, std::int32_t,
                                  const std::string&, UnixSeconds, const AuditEntry*) override {
    return down();
  }
  Result<Done> openBalance(const std::string&, const std::string&, std::int32_t,
                           UnixSeconds) override {
    return down();
  }
  Result<std::int32_t> purchase(const PurchaseRecord&, const KeyedWrite*) override {
    return down();
  }
  Result<std::vector<LedgerEntry>> ledger(const std::string&, const Page&) override {
    return down();
  }
  Result<PayoutRecord> insertPayout(const PayoutRecord&, const KeyedWrite*,
                                    const PayoutCheck*) override {
    return down();
  }
  Result<std::optional<KeptAnswer>> keptAnswer(const std::string&, const std::string&) override {
    return down();
  }
  Result<Done> keepAnswer(const std::string&, const std::string&, const KeptAnswer&,
                          UnixSeconds) override {
    return down();
  }
  Result<std::vector<PayoutRecord>> payouts(const PayoutFilter&) override { return down(); }
  Result<std::optional<PayoutRecord>> findPayout(std::int64_t) override { return down(); }
  Result<PayoutMoved> markPayout(std::int64_t, const PayoutMove&) override { return down(); }
  Result<Done> noteLogin(const std::string&, const std::string&, UnixSeconds) override {
    return down();
  }
  Result<SharedPlayers> playersSharing(const std::string&) override { return down(); }
  Result<FraudSignal> insertSignal(const FraudSignal&) override { return down(); }
  Result<std::vector<FraudSignal>> signals(const std::string&, const Page&) override {
    return down();
  }
  Result<bool> insertVerifiedView(const VerifiedView&) override { return down(); }
  Result<bool> insertPartnerInstall(const PartnerInstall&) override { return down(); }
  Result<std::vector<PartnerInstall>> partnerInstalls(const std::string&, std::int64_t) override {
    return down();
  }
  Result<std::vector<VerifiedView>> verifiedViews(const std::string&, std::int64_t) override {
    return down();
  }
  Result<ConfirmedCounts> confirmedCounts(const std::string&) override { return down(); }
  Result<std::map<std::string, std::string>> titleSettings(const std::string&) override {
    return down();
  }
  Result<Done> setTitleSetting(const std::string&, const std::string&, const std::string&,
                               const AuditEntry*) override {
    return down();
  }
  Result<std::vector<AuditEntry>> auditTrail(const AuditFilter&) override { return down(); }
  Result<Done> insertConsoleSession(const ConsoleSessionRecord&, const ConsoleSessionLife&,
                                    UnixSeconds) override {
    return down();
  }
  Result<std::optional<ConsoleSessionRecord>> useConsoleSession(const std::string&,
                                                                const ConsoleSessionLife&,
                                                                UnixSeconds) override {
    return down();
  }
  Result<Done> deleteConsoleSession(const std::string&) override { return down(); }
};

// Status and error code are joined so that one comparison checks both: a success gives "200", a
// refusal something like "429 RateLimited". The body is left out, so tests that care about it read
// it themselves.
std::string outcomeOf(const HttpResponse& r) {
  return r.error.empty() ? std::to_string(r.status) : std::to_string(r.status) + " " + r.error;
}

// An empty token leaves the authorization empty instead of sending a bare "Bearer ". The fixed
// address matters to the rate limit tests: all requests made here count as one client until a test
// changes remoteAddress.
HttpRequest post(const std::string& path, const std::string& body, const std::string& token = "") {
  HttpRequest r{"POST", path, token.empty() ? "" : "Bearer " + token, body, "10.1.2.3"};
  // /admin is answered on the console's listener alone.
  r.console = path.rfind("/admin", 0) == 0;
  return r;
}

// A GET of the admin API as the console's listener hands it over.
HttpRequest adminGet(const std::string& path, const std::string& authorization) {
  // The authorization is passed whole, scheme included, so that a test can vary the scheme's
  // spelling or send none.
  HttpRequest r{"GET", path, authorization, "", "1.1.1.1"};
  // Set whatever the path is, unlike in post, so that a test can also ask the console's listener
  // for the game's paths.
  r.console = true;
  return r;
}

// A backend over a given store with quick password hashing.
struct Rig {
  explicit Rig(Storage& storage) : backend(storage, titles, clock, quick()) {}
  // Static, so that a test which builds its own Backend over another clock can use the same
  // options without a Rig.
  static BackendOptions quick() {
    BackendOptions o;
    o.passwordCost = PasswordCost::Minimum;
    return o;
  }
  // Members are initialized in the order they are declared, so titles and clock must stay above
  // backend, whose constructor takes them both.
  TitleRegistry titles;
  ManualClock clock{0};
  Backend backend;
};

TEST(Router, StorageDownAnswersServiceUnavailable) {
  DownStorage storage;
  Rig rig(storage);
  Backend& backend = rig.backend;
  Router router(backend, RouterOptions{});
  // The console flag is not given in this short form, so the request counts as one from the game's
  // listener.
  EXPECT_EQ(outcomeOf(router.handle({"GET", "/healthz", "", "", "1.2.3.4"})),
            "503 ServiceUnavailable");
  EXPECT_EQ(outcomeOf(router.handle(
                post("/v1/login/device", R"({"title":"HILO","device_id":"d","create":true})"))),
            "503 ServiceUnavailable");
  // The token "t" belongs to no session, yet the answer is 503 and not 401: with the store down
  // nobody can tell whether a session exists, and a client must not take the outage for a logout.
  EXPECT_EQ(outcomeOf(router.handle(post("/v1/currency/add", R"({"code":"CO","amount":1})", "t"))),
            "503 ServiceUnavailable");
  // The time and the probe need nothing from the store, so they still answer while it is down.
  EXPECT_EQ(outcomeOf(router.handle({"GET", "/v1/time", "", "", "1.2.3.4"})), "200");
  EXPECT_EQ(outcomeOf(router.handle({"GET", "/probe", "", "", "1.2.3.4"})), "200");
}

// The refused targets are an empty id, literal angle brackets, a percent-encoded double quote
// (%22), a further path segment, and a page that is neither the offer nor an app.
TEST(Router, PartnerStandInPagesAnswerOnlyTheirOwnPaths) {
  MemoryStorage storage;
  Rig rig(storage);
  Router router(rig.backend, RouterOptions{});
  auto get = [&](const std::string& target) {
    return router.handle({"GET", target, "", "", "1.2.3.4"});
  };
  EXPECT_EQ(outcomeOf(get("/partners/offer")), "200");
  // The query is no part of the id: with "?from=game" attached the page is still found, and its
  // text names the bare package id.
  const auto app = get("/partners/apps/com.hilo.partner.app1?from=game");
  EXPECT_EQ(outcomeOf(app), "200");
  EXPECT_NE(app.body.find("--installed com.hilo.partner.app1"), std::string::npos);
  // What could reach the page as markup is no package id.
  for (const char* bad : {"/partners/apps/", "/partners/apps/a<b>", "/partners/apps/x%22y",
                          "/partners/apps/a/b", "/partners/other"})
    EXPECT_EQ(outcomeOf(get(bad)), "404 NotFound") << bad;
}

TEST(Router, LoginsAreRateLimitedPerAddress) {
  MemoryStorage storage;
  Rig rig(storage);
  Backend& backend = rig.backend;
  RouterOptions ro;
  // At 0.0001 a minute one login comes back only after 10,000 minutes, about a week, so nothing
  // refills while the test runs and the burst of 3 alone decides.
  ro.loginsPerMinute = 0.0001;
  ro.loginBurst = 3;
  Router router(backend, ro);
  const std::string body = R"({"title":"HILO","device_id":"d","create":true})";
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(outcomeOf(router.handle(post("/v1/login/device", body))), "200");
  EXPECT_EQ(outcomeOf(router.handle(post("/v1/login/device", body))), "429 RateLimited");
  // Registering draws on the same allowance as logging in: this is the first registration, yet it
  // is refused. The answer is the limit's and not a complaint about the empty form.
  EXPECT_EQ(outcomeOf(router.handle(post("/v1/register", "{}"))), "429 RateLimited");
  HttpRequest other = post("/v1/login/device", body);
  // Only the address differs, the device id being the same, so this shows that the allowance is
  // kept per address.
  other.remoteAddress = "10.9.9.9";
  EXPECT_EQ(outcomeOf(router.handle(other)), "200");
}

TEST(Router, SessionsMayBeRateLimited) {
  MemoryStorage storage;
  Rig rig(storage);
  RouterOptions ro;
  ro.callsPerMinute = 0.0001;
  ro.callBurst = 2;
  Router router(rig.backend, ro);
  // Both sessions are made on the backend directly, past the router, so that the logins use up
  // none of the allowances under test.
  const auto token = rig.backend.loginWithDevice({"HILO", "d", true}).value().session;
  const auto other = rig.backend.loginWithDevice({"HILO", "e", true}).value().session;
  EXPECT_EQ(outcomeOf(router.handle(post("/v1/inventory", "{}", token))), "200");
  EXPECT_EQ(outcomeOf(router.handle(post("/v1/inventory", "{}", token))), "200");
  EXPECT_EQ(outcomeOf(router.handle(post("/v1/inventory", "{}", token))), "429 RateLimited");
  // This request comes from the same address as the refused one, so the call limit must be counted
  // per session and not per address.
  EXPECT_EQ(outcomeOf(router.handle(post("/v1/inventory", "{}", other))), "200");
}

TEST(Router, TheConsoleIsAnsweredOnItsOwnListenerOnly) {
  MemoryStorage storage;
  Rig rig(storage);
  RouterOptions on;
  // The router is given only the token's hash, while the requests carry the token itself.
  on.adminTokenHash = hashToken("the-admin-token-1234");
  Router router(rig.backend, on);
  for (const char* path : {"/admin/v1/players", "/admin/session", "/admin/", "/admin"}) {
    // The token is the right one and the console flag stays unset, so the listener alone causes
    // the refusal. It is a 404, as for a path that does not exist, and not a 401 or 403.
    HttpRequest game{"GET", path, "Bearer the-admin-token-1234", "", "1.1.1.1"};
    EXPECT_EQ(outcomeOf(router.handle(game)), "404 NotFound") << path << " on the game's port";
  }
  EXPECT_EQ(outcomeOf(router.handle(adminGet("/admin/v1/players", "Bearer the-admin-token-1234"))),
            "200");
  // The reverse direction: the paths that players use do not exist on the console's listener.
  for (const char* path : {"/healthz", "/probe", "/v1/time", "/geo", "/play/"}) {
    EXPECT_EQ(outcomeOf(router.handle(adminGet(path, ""))), "404 NotFound")
        << path << " on the console's port";
  }
}

TEST(Router, AdminIsOffWithoutAToken) {
  MemoryStorage storage;
  Rig rig(storage);
  Backend& backend = rig.backend;
  Router off(backend, RouterOptions{});
  // With no token hash configured no token can be right, which is a 403; once one is configured, a
  // wrong token gets a 401.
  EXPECT_EQ(outcomeOf(off.handle(adminGet("/admin/v1/players", "Bearer anything"))),
            "403 Forbidden");
  RouterOptions on;
  on.adminTokenHash = hashToken("the-admin-token-1234");
  Router router(backend, on);
  EXPECT_EQ(outcomeOf(router.handle(adminGet("/admin/v1/players", "Bearer the-admin-token-1234"))),
            "200");
  // The scheme's name is matched without regard to case; the token after it must match exactly.
  EXPECT_EQ(outcomeOf(router.handle(adminGet("/admin/v1/players", "bearer the-admin-token-1234"))),
            "200");
  // The right token without its last character: a matching beginning is not enough.
  EXPECT_EQ(outcomeOf(router.handle(adminGet("/admin/v1/players", "Bearer the-admin-token-123"))),
            "401 NotAuthenticated");
  EXPECT_EQ(outcomeOf(router.handle(adminGet("/admin/v1/nope", "Bearer the-admin-token-1234"))),
            "404 NotFound");
}

// The clock shift exists only on a test server, and only the admin token may use it.
TEST(Router, TheTestClockShiftsOnlyInTestModeAndOnlyForTheAdmin) {
  MemoryStorage storage;
  ManualClock base{86400 * 20000};  // 2024-10-04T00:00:00Z
  ShiftedClock clock(base);
  TitleRegistry titles;
  // Rig is not used because its backend reads a ManualClock. Here the backend and the router's
  // options must share one ShiftedClock, or a shift made through the router would not show in
  // serverTime.
  Backend backend(storage, titles, clock, Rig::quick());
  const std::string admin = "the-admin-token-1234";
  auto shift = [](Router& r, const std::string& body, const std::string& token) {
    return r.handle(post("/admin/v1/test/clock", body, token));
  };
  RouterOptions plain;
  plain.adminTokenHash = hashToken(admin);
  Router players(backend, plain);
  // Even the right admin token gets a 404, because without a testClock in the options the route
  // does not exist.
  EXPECT_EQ(outcomeOf(shift(players, R"({"shift_seconds":60})", admin)), "404 NotFound");

  RouterOptions test = plain;
  test.testClock = &clock;
  Router router(backend, test);
  // The first two cases fail on the token although their body is good; the others carry the right
  // token and fail on the body: a number written as a string, one far too large, and a missing
  // field.
  struct Case {
    const char* body;
    std::string token;
    const char* outcome;
  } cases[] = {
      {R"({"shift_seconds":60})", "", "401 NotAuthenticated"},
      {R"({"shift_seconds":60})", "not-the-admin-token", "401 NotAuthenticated"},
      {R"({"shift_seconds":"60"})", admin, "400 InvalidRequest"},
      {R"({"shift_seconds":1e12})", admin, "400 InvalidRequest"},
      {R"({})", admin, "400 InvalidRequest"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(outcomeOf(shift(router, c.body, c.token)), c.outcome) << c.body;
  // None of the refused requests may have moved the clock, so it still shows the base time.
  EXPECT_EQ(backend.serverTime(), "2024-10-04T00:00:00Z");

  // 86399 is one second less than a day, so midnight moves to 23:59:59 of the same date.
  auto moved = shift(router, R"({"shift_seconds":86399})", admin);
  ASSERT_EQ(outcomeOf(moved), "200");
  EXPECT_EQ(nlohmann::json::parse(moved.body),
            (nlohmann::json{{"time", "2024-10-04T23:59:59Z"}, {"shift_seconds", 86399}}));
  // Shifts add up instead of replacing each other: 86399 + 2 = 86401, a day and one second past
  // the base. A replacing shift would give 00:00:02 on the first day.
  shift(router, R"({"shift_seconds":2})", admin);
  EXPECT_EQ(backend.serverTime(), "2024-10-05T00:00:01Z");
  EXPECT_EQ(outcomeOf(router.handle({"GET", "/v1/time", "", "", "1.2.3.4"})), "200");
  // A negative shift is allowed, and this one brings the sum back to zero.
  shift(router, R"({"shift_seconds":-86401})", admin);
  EXPECT_EQ(backend.serverTime(), "2024-10-04T00:00:00Z");
}

TEST(BearerToken, Forms) {
  EXPECT_EQ(bearerToken("Bearer abc"), "abc");
  // The scheme is matched in any case, and spaces around the token are dropped.
  EXPECT_EQ(bearerToken("BEARER  abc "), "abc");
  EXPECT_EQ(bearerToken("Basic abc"), "");
  // An empty result stands for "no token", whether the scheme is another one, the token is absent
  // or the header is empty.
  EXPECT_EQ(bearerToken("Bearer"), "");
  EXPECT_EQ(bearerToken(""), "");
}

TEST(Form, Decoding) {
  using Fields = std::map<std::string, std::string>;
  // A plus sign decodes to a space, so a real plus has to come as %2b; lower-case hex digits are
  // accepted.
  EXPECT_EQ(parseForm("a=1&b=x+y&c=%40%2b").value(),
            (Fields{{"a", "1"}, {"b", "x y"}, {"c", "@+"}}));
  // The last value of a repeated name wins, the empty piece between two ampersands is skipped, and
  // a name without an equals sign gets an empty value.
  EXPECT_EQ(parseForm("a=1&a=2&&b").value(), (Fields{{"a", "2"}, {"b", ""}}));
  EXPECT_EQ(parseForm("").value(), Fields{});
  EXPECT_EQ(parseForm("name=%C3%A9").value().at("name"), "\xC3\xA9");
  EXPECT_FALSE(parseForm("a=%4").ok());
  EXPECT_FALSE(parseForm("a=%G1").ok());
  // The escape is well formed, but the byte FF never occurs in UTF-8, so the decoded text is
  // refused.
  EXPECT_FALSE(parseForm("a=%FF").ok());
}

TEST(GeoTable, RangesAndDefault) {
  // The place given here is the answer for every address that no range covers.
  GeoTable geo({"Elsewhere", "ZZ"});
  ASSERT_TRUE(geo.addCidr("10.0.0.0/8", {"India", "IN"}).ok());
  ASSERT_TRUE(geo.addRange("192.168.1.10", "192.168.1.20", {"France", "FR"}).ok());
  ASSERT_TRUE(geo.addCidr("2001:db8::/32", {"Japan", "JP"}).ok());
  EXPECT_FALSE(geo.addCidr("10.0.0.0/33", {"X", "X"}).ok());
  EXPECT_FALSE(geo.addCidr("nonsense/8", {"X", "X"}).ok());
  // A range whose end lies before its start is refused, not swapped.
  EXPECT_FALSE(geo.addRange("10.0.0.9", "10.0.0.1", {"X", "X"}).ok());
  EXPECT_EQ(geo.lookup("10.255.255.255").countryCode, "IN");
  EXPECT_EQ(geo.lookup("11.0.0.0").countryCode, "ZZ");
  EXPECT_EQ(geo.lookup("192.168.1.10").countryCode, "FR");
  // Both ends of a range belong to it: .10 and .20 are found, .21 is not.
  EXPECT_EQ(geo.lookup("192.168.1.20").countryCode, "FR");
  EXPECT_EQ(geo.lookup("192.168.1.21").countryCode, "ZZ");
  EXPECT_EQ(geo.lookup("::ffff:10.1.1.1").countryCode, "IN");
  EXPECT_EQ(geo.lookup("2001:db8:ffff::1").countryCode, "JP");
  EXPECT_EQ(geo.lookup("2001:db9::1").countryCode, "ZZ");
  // Text that is no address gets the default place and not an error, so lookup has an answer for
  // any input.
  EXPECT_EQ(geo.lookup("garbage").countryCode, "ZZ");
}

TEST(RateLimiter, RefillsOverTime) {
  auto now = std::chrono::steady_clock::time_point{};
  // 60 a minute is one a second, with at most 2 saved up. The lambda captures now by reference, so
  // changing the variable moves the limiter's time and the test needs no sleeping.
  RateLimiter limiter(60, 2, [&] { return now; });
  EXPECT_TRUE(limiter.allow("a"));
  EXPECT_TRUE(limiter.allow("a"));
  EXPECT_FALSE(limiter.allow("a"));
  EXPECT_TRUE(limiter.allow("b"));
  // One second earns exactly one call, so the next call passes and the one after it is refused.
  now += std::chrono::seconds(1);
  EXPECT_TRUE(limiter.allow("a"));
  EXPECT_FALSE(limiter.allow("a"));
  // A minute would earn 60 calls, but the saved amount stops at the burst of 2, so the third call
  // is refused.
  now += std::chrono::seconds(60);
  EXPECT_TRUE(limiter.allow("a"));
  EXPECT_TRUE(limiter.allow("a"));
  EXPECT_FALSE(limiter.allow("a"));
  // A rate of 0 switches the limit off: all 100 calls pass despite a burst of 1.
  RateLimiter off(0, 1);
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(off.allow("x"));
}

}  // namespace
}  // namespace hilo::server::test
