// Hostile and broken requests: each gets its documented error, and the server keeps
// serving and keeps its data.
#include <gtest/gtest.h>

#include "tests/server/support/protocol_client.h"
#include "tests/server/support/shared_servers.h"

namespace hilo::server::test {
namespace {

using nlohmann::json;

// Runs each test once per kind of storage, against a server that the tests share. A test gets its
// own client and player, so balances do not mix between tests.
class BadInputTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    server_ = sharedServer(GetParam());
    // GTEST_SKIP returns from SetUp and the test body does not run, so client_ is not used while
    // it is still null.
    if (server_ == nullptr) GTEST_SKIP() << "PostgreSQL is not available";
    client_ = std::make_unique<HttpClient>(server_->port());
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test's name goes into the device id, which gives each test a separate player. For a
    // parameterised test the name includes the storage kind.
    me_ = loginDevice(*client_, std::string("bad-input-") + info->name());
  }
  // Sends the body as it is (not re-encoded), with the player's token.
  std::string send(const std::string& path, const std::string& body) {
    // Here an outcome is the HTTP status, followed by the error name when there is one, such as
    // "400 InvalidRequest".
    return outcome(client_->request("POST", path, body, me_.token));
  }
  // Runs at the end of a test with the same client and token, to show that the refusals harmed
  // neither the server nor the player's session and wallet.
  void expectStillServing() {
    EXPECT_EQ(outcome(client_->get("/healthz")), "200");
    auto inv = client_->post("/v1/inventory", json::object(), me_.token);
    EXPECT_EQ(outcome(inv), "200");
    EXPECT_EQ(inv.json["currencies"].size(), 8u);
  }

  // Borrowed from sharedServer and not deleted here, since other tests use the same process.
  ServerProcess* server_ = nullptr;
  std::unique_ptr<HttpClient> client_;
  Player me_;
};

TEST_P(BadInputTest, MalformedJson) {
  // The bodies mix broken syntax with valid JSON that is not an object, such as 42 or null. Both
  // kinds must give the same error.
  for (const char* body :
       {"{", "}", "[1,2]", "\"text\"", "42", "null", "{\"code\": }", "{'code': 'CO'}",
        "{\"code\":\"CO\",}", "{\"code\":\"CO\"} trailing", "\x01\x02"})
    EXPECT_EQ(send("/v1/currency/add", body), "400 InvalidRequest") << body;
  EXPECT_EQ(send("/v1/login/device", "{\"title\":\"HILO\""), "400 InvalidRequest");
  // Deep nesting within the size limit must not exhaust the stack.
  EXPECT_EQ(send("/v1/currency/add", std::string(30000, '[') + std::string(30000, ']')),
            "400 InvalidRequest");
  // Each level adds 5 characters in front and 1 behind, so the body has 50000 + 1 + 10000 = 60001
  // bytes. That is under the 65536 limit, so the parser sees it instead of the size check refusing
  // it.
  std::string nested;
  for (int i = 0; i < 10000; ++i) nested += "{\"a\":";
  nested += "1" + std::string(10000, '}');
  EXPECT_EQ(send("/v1/currency/add", nested), "400 InvalidRequest");
  expectStillServing();
}

TEST_P(BadInputTest, WrongTypes) {
  // Values are not converted: "5", 1.5, true and null are refused where an integer belongs.
  EXPECT_EQ(send("/v1/currency/add", R"({"code":"CO","amount":"5"})"), "400 InvalidRequest");
  EXPECT_EQ(send("/v1/currency/add", R"({"code":"CO","amount":1.5})"), "400 InvalidRequest");
  EXPECT_EQ(send("/v1/currency/add", R"({"code":"CO","amount":true})"), "400 InvalidRequest");
  EXPECT_EQ(send("/v1/currency/add", R"({"code":"CO","amount":null})"), "400 InvalidRequest");
  EXPECT_EQ(send("/v1/currency/add", R"({"code":7,"amount":1})"), "400 InvalidRequest");
  EXPECT_EQ(send("/v1/currency/subtract", R"({"code":["CO"],"amount":1})"), "400 InvalidRequest");
  EXPECT_EQ(send("/v1/login/device", R"({"title":5,"device_id":"d","create":true})"),
            "400 InvalidRequest");
  EXPECT_EQ(send("/v1/login/device", R"({"title":"HILO","device_id":null,"create":true})"),
            "400 InvalidRequest");
  EXPECT_EQ(send("/v1/login/device", R"({"title":"HILO","device_id":"d","create":"yes"})"),
            "400 InvalidRequest");
  EXPECT_EQ(send("/v1/login/email", R"({"title":"HILO","email":{},"password":"secret1"})"),
            "400 InvalidRequest");
  EXPECT_EQ(send("/v1/register",
                 R"({"title":"HILO","display_name":1,"email":"a@b.co","password":"secret1"})"),
            "400 InvalidRequest");
  EXPECT_EQ(send("/v1/register",
                 R"({"title":"HILO","display_name":"n","email":"a@b.co","password":"secret1",)"
                 R"("require_both_username_and_email":"no"})"),
            "400 InvalidRequest");
  EXPECT_EQ(send("/v1/player-info", R"({"player_id":1,"currencies":true})"), "400 InvalidRequest");
  // The id is the player's own, so the refusal comes from the number given as a flag and not from
  // asking about someone else.
  EXPECT_EQ(send("/v1/player-info", R"({"player_id":")" + me_.id + R"(","currencies":1})"),
            "400 InvalidRequest");
  // "2000" would be the right price as a number, which leaves its type as the only fault.
  EXPECT_EQ(send("/v1/purchase",
                 R"({"item_id":"1 USD For Tier 1 Countries","price":"2000","currency":"CO"})"),
            "400 InvalidRequest");
  expectStillServing();
}

TEST_P(BadInputTest, MissingFields) {
  EXPECT_EQ(send("/v1/currency/add", R"({"amount":1})"), "400 InvalidRequest");
  EXPECT_EQ(send("/v1/currency/add", R"({"code":"CO"})"), "400 InvalidRequest");
  EXPECT_EQ(send("/v1/currency/subtract", R"({})"), "400 InvalidRequest");
  EXPECT_EQ(send("/v1/login/device", R"({"device_id":"d","create":true})"), "400 InvalidRequest");
  EXPECT_EQ(send("/v1/login/device", R"({"title":"HILO","create":true})"), "400 InvalidRequest");
  // The create flag has no default; a login that leaves it out is refused.
  EXPECT_EQ(send("/v1/login/device", R"({"title":"HILO","device_id":"d"})"), "400 InvalidRequest");
  EXPECT_EQ(send("/v1/login/email", R"({"title":"HILO","email":"a@b.co"})"), "400 InvalidRequest");
  EXPECT_EQ(send("/v1/login/email", R"({"title":"HILO","password":"secret1"})"),
            "400 InvalidRequest");
  EXPECT_EQ(send("/v1/register", R"({"title":"HILO","email":"a@b.co","password":"secret1"})"),
            "400 InvalidRequest");
  EXPECT_EQ(send("/v1/register", R"({"display_name":"n","email":"a@b.co","password":"secret1"})"),
            "400 InvalidRequest");
  EXPECT_EQ(send("/v1/player-info", R"({"currencies":true})"), "400 InvalidRequest");
  EXPECT_EQ(send("/v1/purchase", R"({"price":2000,"currency":"CO"})"), "400 InvalidRequest");
  // The server does not fill in a missing price from its catalog: the buyer has to state it.
  EXPECT_EQ(send("/v1/purchase", R"({"item_id":"1 USD For Tier 1 Countries","currency":"CO"})"),
            "400 InvalidRequest");
  EXPECT_EQ(send("/v1/purchase", R"({"item_id":"1 USD For Tier 1 Countries","price":2000})"),
            "400 InvalidRequest");
  expectStillServing();
}

TEST_P(BadInputTest, BodiesOverTheLimit) {
  // Adding 0 is a valid request that changes no balance. The text has 24 bytes, so 65536 - 24 =
  // 65512 trailing spaces, which JSON permits, bring it exactly to the limit.
  const std::string padded = "{\"code\":\"CO\",\"amount\":0}";
  // Exactly at the limit is fine; one byte more is not.
  EXPECT_EQ(send("/v1/currency/add", padded + std::string(64 * 1024 - padded.size(), ' ')), "200");
  EXPECT_EQ(send("/v1/currency/add", padded + std::string(64 * 1024 - padded.size() + 1, ' ')),
            "413 PayloadTooLarge");
  // This body is not JSON either, yet the answer is 413 and not 400, so size is judged before
  // content.
  EXPECT_EQ(send("/v1/login/device", std::string(1024 * 1024, 'x')), "413 PayloadTooLarge");
  // Declares almost 100 MB but sends two bytes. The answer has to come from the declared length,
  // because waiting for the rest of the body would hang. No token is sent, so the size check also
  // comes before authentication.
  auto declared = client_->raw(
      "POST /v1/currency/add HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999\r\n\r\n{}");
  EXPECT_EQ(outcome(declared), "413 PayloadTooLarge");
  expectStillServing();
}

TEST_P(BadInputTest, InvalidUtf8) {
  // The C++ escape \xFF ends at the letter O, which is not a hex digit, so the code holds the
  // bytes C, 0xFF and O. Bad bytes give InvalidRequest, not the CurrencyNotFound of an unknown
  // code.
  EXPECT_EQ(send("/v1/currency/add", "{\"code\":\"C\xFFO\",\"amount\":1}"), "400 InvalidRequest");
  EXPECT_EQ(send("/v1/currency/add", "{\"code\":\"\xC0\xAF\",\"amount\":1}"), "400 InvalidRequest");
  EXPECT_EQ(send("/v1/login/device",
                 "{\"title\":\"HILO\",\"device_id\":\"\xED\xA0\x80\",\"create\":true}"),
            "400 InvalidRequest");
  EXPECT_EQ(send("/v1/register",
                 "{\"title\":\"HILO\",\"display_name\":\"\xE2\x82\",\"email\":\"u@b.co\","
                 "\"password\":\"secret1\"}"),
            "400 InvalidRequest");
  // The form body itself is plain ASCII; the invalid byte 0xFF appears only once %FF is decoded.
  EXPECT_EQ(outcome(client_->request("POST", "/PaypalPayout.php",
                                     "PlayfabIdValue=" + me_.id + "&name=%FF", me_.token,
                                     "application/x-www-form-urlencoded")),
            "400 InvalidRequest");
  // An escaped surrogate half is valid JSON syntax but not a character.
  EXPECT_EQ(send("/v1/currency/add", R"({"code":"\ud800","amount":1})"), "400 InvalidRequest");
  expectStillServing();
}

TEST_P(BadInputTest, SqlMetacharactersInEveryTextField) {
  // Quotes, statement breaks, comment marks, the LIKE wildcards % and _, and placeholder forms
  // such as $1 and ?1. In the fields below they must behave as ordinary text.
  const std::vector<std::string> nasties = {
      "'",  "\"", "'; DROP TABLE balances; --", "' OR '1'='1", "\\", "%", "_",
      "$1", "?1", "); DELETE FROM ledger; --"};
  for (const auto& n : nasties) {
    // E-mail addresses may not hold spaces; every other metacharacter stays.
    std::string e = n;
    // Removing the spaces keeps the addresses distinct, so no registration in this loop clashes
    // with another.
    std::erase(e, ' ');
    const json device = {{"title", "HILO"}, {"device_id", "dev" + n}, {"create", true}};
    auto first = client_->post("/v1/login/device", device);
    ASSERT_EQ(outcome(first), "200") << n;
    auto again = client_->post("/v1/login/device", device);
    // The second login must find the same player, which shows that the id is stored and matched
    // exactly as it was sent.
    EXPECT_EQ(again.json["player_id"], first.json["player_id"]) << n;
    EXPECT_EQ(outcome(client_->post("/v1/login/device",
                                    {{"title", n}, {"device_id", "d"}, {"create", true}})),
              "400 InvalidTitle");
    // The fixed parts of the password keep it long enough even for a one-character entry: pw'1234
    // has 7 characters.
    EXPECT_EQ(outcome(client_->post("/v1/register", {{"title", "HILO"},
                                                     {"display_name", n},
                                                     {"email", "x" + e + "@b.co"},
                                                     {"password", "pw" + n + "1234"}})),
              "200")
        << n;
    // For the one-character entries this password has 5 characters, a length that registration
    // refuses. Login still answers 401, so it compares the password without applying that rule.
    EXPECT_EQ(outcome(client_->post(
                  "/v1/login/email",
                  {{"title", "HILO"}, {"email", "x" + e + "@b.co"}, {"password", n + "nope"}})),
              "401 InvalidCredentials");
    EXPECT_EQ(outcome(client_->post("/v1/currency/add", {{"code", n}, {"amount", 1}}, me_.token)),
              "400 CurrencyNotFound");
    EXPECT_EQ(outcome(client_->post("/v1/purchase",
                                    {{"item_id", n}, {"price", 1}, {"currency", "CO"}}, me_.token)),
              "404 ItemNotFound");
    // Item and price are right and the player has no coins, so the unknown currency is reported
    // ahead of the missing funds.
    EXPECT_EQ(outcome(client_->post(
                  "/v1/purchase",
                  {{"item_id", "1 USD For Tier 1 Countries"}, {"price", 2000}, {"currency", n}},
                  me_.token)),
              "400 CurrencyNotFound");
    EXPECT_EQ(outcome(client_->post("/v1/player-info", {{"player_id", n}, {"currencies", true}},
                                    me_.token)),
              "403 Forbidden");
    // Here the text takes the place of the session token, and must simply match no session.
    EXPECT_EQ(outcome(client_->post("/v1/inventory", json::object(), n)), "401 NotAuthenticated");
  }
  expectStillServing();
}

TEST_P(BadInputTest, AmountsPastTheInt32RangeAndNegative) {
  // The amounts are text because some fit no 64-bit integer. 4294967296 is 2^32 and
  // 18446744073709551616 is 2^64: cut down to 32 or 64 bits they would become 0, a valid amount,
  // so the range has to be checked before narrowing.
  for (const char* amount :
       {"-1", "-2147483648", "-2147483649", "2147483648", "4294967296", "9223372036854775807",
        "9223372036854775808", "18446744073709551616", "1e30", "-9223372036854775809"}) {
    EXPECT_EQ(send("/v1/currency/add", std::string(R"({"code":"CO","amount":)") + amount + "}"),
              "400 InvalidRequest")
        << amount;
    EXPECT_EQ(
        send("/v1/currency/subtract", std::string(R"({"code":"CO","amount":)") + amount + "}"),
        "400 InvalidRequest")
        << amount;
    // A price out of range is a bad request in itself, refused before it is compared with the
    // catalog, which would give WrongPrice.
    EXPECT_EQ(
        send("/v1/purchase",
             std::string(R"({"item_id":"1 USD For Tier 1 Countries","currency":"CO","price":)") +
                 amount + "}"),
        "400 InvalidRequest")
        << amount;
  }
  auto inv = client_->post("/v1/inventory", json::object(), me_.token);
  // This player belongs to this test alone, so a balance of 0 proves that none of the refused
  // amounts was applied.
  EXPECT_EQ(inv.json["currencies"]["CO"], 0);
  expectStillServing();
}

TEST_P(BadInputTest, BrokenHttp) {
  EXPECT_EQ(outcome(client_->raw("GARBAGE\r\n\r\n")), "400 InvalidRequest");
  // The path needs a session and no token is sent, but the unreadable length is reported first, as
  // 400 and not 401.
  EXPECT_EQ(outcome(client_->raw("POST /v1/inventory HTTP/1.1\r\nContent-Length: x\r\n\r\n")),
            "400 InvalidRequest");
  // The path normally answers 200 without a token, so the 20000-character header name is what gets
  // the request refused.
  EXPECT_EQ(
      outcome(client_->raw("GET /healthz HTTP/1.1\r\n" + std::string(20000, 'a') + ": b\r\n\r\n")),
      "400 InvalidRequest");
  expectStillServing();
}

INSTANTIATE_TEST_SUITE_P(Storage, BadInputTest, ::testing::ValuesIn(kServerKinds),
                         [](const ::testing::TestParamInfo<std::string>& kind) {
                           // The storage kind becomes the suffix of the test's name. GoogleTest
                           // accepts only letters, digits and underscores there and needs the
                           // names to be unique, which limits what kServerKinds may hold.
                           return kind.param;
                         });

}  // namespace
}  // namespace hilo::server::test
