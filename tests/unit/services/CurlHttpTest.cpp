// The libcurl HTTP client: form encoding, and GETs and posts against a real hilo-server.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "services/CurlHttp.h"
#include "services/HttpBackend.h"
#include "services/JsonReader.h"
#include "services/StoreOutbox.h"
#include "sim/MemoryStore.h"
#include "support/MainQueue.h"
#include "support/ServerProcess.h"

namespace hilo::services {
namespace {

// Checks the form encoder alone, then the HTTP client, the worker, the backend and the outbox
// against a running server. The fixture starts a new server for each test. Answers reach their
// handlers only while queue_ runs, so a test makes its call and then runs the queue until the
// result is in; get() and post() wrap these two steps. Callers keep a Lifetime alive for as long
// as they want their answer.
TEST(CurlHttp, FormsEncodeEveryReservedByte) {
  struct Case {
    platform::FormFields fields;
    const char* encoded;
  };
  // A space becomes %20 and a plus sign %2B, so the two cannot be confused. Reserved characters
  // are encoded in names as well as values, or the & in "k&=" would start a new field. The two
  // UTF-8 bytes of one letter are encoded separately.
  const Case cases[] = {
      {{}, ""},
      {{{"a", "1"}}, "a=1"},
      {{{"name", "Ann Lee"}, {"mail", "ann+x@b.org"}}, "name=Ann%20Lee&mail=ann%2Bx%40b.org"},
      {{{"k&=", "v&=?/#%"}}, "k%26%3D=v%26%3D%3F%2F%23%25"},
      {{{"unreserved", "AZaz09-._~"}}, "unreserved=AZaz09-._~"},
      {{{"utf8", "\xc3\xa9"}, {"empty", ""}}, "utf8=%C3%A9&empty="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoded);
    EXPECT_EQ(encodeForm(c.fields), c.encoded);
  }
}

// Members are destroyed in reverse order, so the client goes first, while the server and the queue
// it posts to still exist. Without a server binary the tests are skipped instead of failing.
class CurlHttpServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (test::ServerProcess::binary().empty()) GTEST_SKIP() << "hilo-server is not built";
    server_ = std::make_unique<test::ServerProcess>();
    ASSERT_FALSE(server_->baseUrl().empty()) << "hilo-server did not start";
    http_ = std::make_unique<CurlHttp>(queue_.poster());
  }

  // Waits for one answer. When none arrives the expectation fails and a default result is
  // returned, so the calling test goes on without reading an empty optional.
  platform::HttpGetResult get(const std::string& url) {
    std::optional<platform::HttpGetResult> out;
    platform::Lifetime life;
    http_->get(life.token(), url, [&](const platform::HttpGetResult& r) { out = r; });
    EXPECT_TRUE(queue_.runUntil([&] { return out.has_value(); }));
    return out.value_or(platform::HttpGetResult{});
  }

  platform::HttpPostResult post(const std::string& url, platform::FormFields fields,
                                platform::HttpHeaders headers = {}) {
    std::optional<platform::HttpPostResult> out;
    platform::Lifetime life;
    http_->postForm(life.token(), url, std::move(fields), std::move(headers),
                    [&](const platform::HttpPostResult& r) { out = r; });
    EXPECT_TRUE(queue_.runUntil([&] { return out.has_value(); }));
    return out.value_or(platform::HttpPostResult{});
  }

  test::MainQueue queue_;
  std::unique_ptr<test::ServerProcess> server_;
  std::unique_ptr<CurlHttp> http_;
};

TEST_F(CurlHttpServer, GetsGiveBodyBytesAndErrors) {
  auto probe = get(server_->baseUrl() + "/probe");
  EXPECT_TRUE(probe.ok);
  // AnswersPastTheLimitFail relies on this size too: its limit of 1000 bytes must be far below the
  // length of the page.
  EXPECT_GE(probe.bytes, 100000u);
  EXPECT_EQ(probe.body.size(), probe.bytes);

  auto geo = get(server_->baseUrl() + "/geo");
  ASSERT_TRUE(geo.ok);
  auto object = JsonReader().parseObject(geo.body);
  ASSERT_TRUE(object);
  EXPECT_TRUE(object->text("countryCode"));

  // An HTTP error status counts as a failed GET: the page sent with it is not passed on, and the
  // error text names the status.
  auto missing = get(server_->baseUrl() + "/no-such-page");
  EXPECT_FALSE(missing.ok);
  EXPECT_TRUE(missing.body.empty());
  EXPECT_NE(missing.error.find("404"), std::string::npos);

  // Nothing is expected to listen on port 1, so this fails while connecting, before there is any
  // HTTP status.
  auto refused = get("http://127.0.0.1:1/probe");
  EXPECT_FALSE(refused.ok);
  EXPECT_FALSE(refused.error.empty());
  EXPECT_EQ(refused.bytes, 0u);

  // libcurl can read file URLs itself, so the client has to refuse them; the empty body shows that
  // nothing was read.
  auto notHttp = get("file:///etc/passwd");
  EXPECT_FALSE(notHttp.ok);
  EXPECT_TRUE(notHttp.body.empty());
}

// The count falls only after a handler has returned. It goes from 0 to 1 with the first call, is
// still 1 inside that call's handler, rises to 2 with the nested call and is back at 0 after both.
TEST_F(CurlHttpServer, ARequestIsUnansweredUntilItsHandlerHasRun) {
  platform::Lifetime life;
  bool second = false;
  EXPECT_EQ(http_->unanswered(), 0u);
  http_->get(life.token(), server_->baseUrl() + "/geo", [&](const platform::HttpGetResult&) {
    EXPECT_EQ(http_->unanswered(), 1u);
    // A handler's own call follows with no moment of nothing unanswered in between.
    http_->get(life.token(), "http://127.0.0.1:1/probe",
               [&](const platform::HttpGetResult&) { second = true; });
    EXPECT_EQ(http_->unanswered(), 2u);
  });
  // The queue has not run yet, so the first handler is still to come, however fast the server was.
  EXPECT_EQ(http_->unanswered(), 1u);
  ASSERT_TRUE(queue_.runUntil([&] { return second; }));
  EXPECT_EQ(http_->unanswered(), 0u);
}

TEST_F(CurlHttpServer, APostTheEndpointRefusesFails) {
  // No purchase is left to pay out for an unknown player.
  auto r = post(server_->baseUrl() + "/PaypalPayout.php", {{"PlayfabId", "0123456789ABCDEF"}});
  EXPECT_FALSE(r.ok);
  // The text ends in a single 4 so that any status from 400 to 499 matches.
  EXPECT_NE(r.error.find("HTTP status 4"), std::string::npos);
}

TEST_F(CurlHttpServer, APayoutPostIsTakenOncePerPurchase) {
  HttpBackend backend(queue_.poster(), {server_->baseUrl(), "HILO"});
  platform::Lifetime life;
  std::string player;
  // Counts the finished stages: 1 after the login, 2 after the balance is set, 3 after the
  // purchase.
  int steps = 0;
  auto fail = [](const platform::BackendError& e) { ADD_FAILURE() << e.code << ": " << e.message; };
  backend.loginWithDeviceId(
      life.token(), "payout-device", true,
      [&](const platform::LoginResult& r) {
        player = r.playerId;
        ++steps;
      },
      fail);
  // Later calls carry the session once the login's answer is in.
  ASSERT_TRUE(queue_.runUntil([&] { return steps == 1; }));
  // The coins come from the operator: no game credit carries 2000.
  server_->admin("set-balance " + player + " CO 4500");
  // The admin call takes no handler, so its stage is counted here; the wait for 3 below depends on
  // it.
  ++steps;
  // The tier is undecided (CT 0), so the payout is the tier-4 item.
  backend.purchaseItem(
      life.token(), "1 USD For Tier 4 Countries", 4500, "CO",
      [&](const platform::PurchaseResult&) { ++steps; }, fail);
  ASSERT_TRUE(queue_.runUntil([&] { return steps == 3; }));

  const platform::FormFields form = {
      {"PlayfabIdValue", player}, {"DollarAmountValue", "1"}, {"email", "ann@example.org"}};
  // Read after the login has been answered, because the session comes with that answer.
  const platform::HttpHeaders session = {{"Authorization", "Bearer " + backend.session()}};
  // The refused post must not use up the purchase: the same form with the session succeeds next.
  // The third post fails because the one purchase has then been paid out.
  EXPECT_FALSE(post(server_->baseUrl() + "/PaypalPayout.php", form).ok);  // no session
  EXPECT_TRUE(post(server_->baseUrl() + "/PaypalPayout.php", form, session).ok);
  EXPECT_FALSE(post(server_->baseUrl() + "/PaypalPayout.php", form, session).ok);
}

TEST_F(CurlHttpServer, AnswersPastTheLimitFail) {
  CurlWorker worker(queue_.poster());
  struct Case {
    std::size_t limit;
    bool transferred;
  };
  // The probe page has at least 100000 bytes, so 1000 cuts it off, while 1 << 20, or 1048576,
  // leaves room for all of it.
  const Case cases[] = {{1000, false}, {1 << 20, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    HttpRequest request;
    request.url = server_->baseUrl() + "/probe";
    request.maxBytes = c.limit;
    std::optional<HttpResponse> out;
    worker.submit(request, [&](const HttpResponse& r) { out = r; });
    ASSERT_TRUE(queue_.runUntil([&] { return out.has_value(); }));
    EXPECT_EQ(out->transferred, c.transferred);
    // Holds for both rows: even a failed transfer hands over no more than the limit.
    EXPECT_LE(out->body.size(), c.limit);
    if (!c.transferred) {
      EXPECT_NE(out->error.find("longer than 1000 bytes"), std::string::npos);
    }
  }
}

TEST_F(CurlHttpServer, AnAnswerToADestroyedCallerIsDropped) {
  bool called = false;
  {
    platform::Lifetime life;
    http_->get(life.token(), server_->baseUrl() + "/healthz",
               [&](const platform::HttpGetResult&) { called = true; });
  }
  // Runs the queue past the first request's answer; without this the flag would be checked before
  // that answer could arrive.
  auto later = get(server_->baseUrl() + "/healthz");  // answers come in order
  EXPECT_TRUE(later.ok);
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace hilo::services

namespace hilo::services {
namespace {

// A balance change sent while the server is down is kept; after the restart it arrives once, and
// a second copy with the same key changes nothing.
TEST_F(CurlHttpServer, AKeptBalanceChangeArrivesOnceAfterARestart) {
  HttpBackend backend(queue_.poster(), {server_->baseUrl(), "HILO"});
  sim::MemoryStore store;
  StoreOutbox outbox(store);
  // The name must match the one given to hold() below, since it ties a kept entry to the sender
  // that resend() uses.
  outbox.setSender("balance", balanceSender(backend));
  platform::Lifetime life;
  std::string player;
  backend.loginWithDeviceId(
      life.token(), "kept-device", true,
      [&](const platform::LoginResult& r) { player = r.playerId; },
      [](const platform::BackendError& e) { ADD_FAILURE() << e.code; });
  ASSERT_TRUE(queue_.runUntil([&] { return !player.empty(); }));

  // Stopped only after the login, so the backend already has its session and the failure below is
  // one of connection.
  server_->stop();
  // The change is kept before it is sent. The returned key names it in the outbox and also goes
  // with the request, which lets the server recognise a repeat.
  const std::string key = outbox.hold("balance", "currency", {{"code", "CO"}, {"amount", "1"}});
  std::string failed;
  backend.changeCurrencyOnce(
      life.token(), "CO", 1, key, [](const platform::CurrencyResult&) { ADD_FAILURE(); },
      [&](const platform::BackendError& e) { failed = e.code; });
  ASSERT_TRUE(queue_.runUntil([&] { return !failed.empty(); }));
  EXPECT_EQ(failed, "ConnectionFailed");
  // Releasing with false leaves the entry in the outbox, where resend() finds it later.
  outbox.release(key, false);
  ASSERT_TRUE(outbox.holds(key));

  // The backend still uses the address and session from before the stop, so the restarted server
  // has to accept both.
  ASSERT_TRUE(server_->restart());
  outbox.resend();
  // The entry leaves the outbox once the resent change has been answered.
  ASSERT_TRUE(queue_.runUntil([&] { return !outbox.holds(key); }));
  int balance = -1;
  // Sends the same key a second time. The answer is again a balance of 1; a second credit would
  // make it 2.
  backend.changeCurrencyOnce(
      life.token(), "CO", 1, key, [&](const platform::CurrencyResult& r) { balance = r.balance; },
      [](const platform::BackendError& e) { ADD_FAILURE() << e.code; });
  ASSERT_TRUE(queue_.runUntil([&] { return balance >= 0; }));
  EXPECT_EQ(balance, 1);
  const auto ledger = nlohmann::json::parse(server_->admin("ledger " + player));
  int credits = 0;
  // Each comparison adds 0 or 1, so rows with another reason, such as the opening ones, do not
  // count.
  for (const auto& row : ledger) credits += row.at("reason") == "add";
  EXPECT_EQ(credits, 1);
}

}  // namespace
}  // namespace hilo::services
