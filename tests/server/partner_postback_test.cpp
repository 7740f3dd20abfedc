// The install partners' signed postbacks against a real hilo-server: which postbacks keep an
// install, and that the game reads back only its own player's confirmed installs.
#include <gtest/gtest.h>
#include <sodium.h>

#include <ctime>

#include "server/domain/partner_postbacks.h"
#include "tests/server/support/protocol_client.h"
#include "tests/server/support/shared_servers.h"

namespace hilo::server::test {
namespace {

using nlohmann::json;

constexpr const char* kSecret = "partner-secret-for-this-test-only";

// Builds the target of a signed postback. The signature is computed over the exact query text,
// with the parameters in alphabetical order, and is appended last because it cannot cover itself.
// Nothing is escaped here, so callers pass values already percent-encoded.
std::string postback(const std::string& secret, const std::string& partner, const std::string& user,
                     const std::string& package, const std::string& transaction,
                     std::int64_t timestamp) {
  const std::string query = "package=" + package + "&partner=" + partner +
                            "&timestamp=" + std::to_string(timestamp) +
                            "&transaction_id=" + transaction + "&user_id=" + user;
  return "/v1/partners/install-postback?" + query +
         "&signature=" + postbackSignature(secret, query);
}

// The parameter is the kind of store the server runs on, which freshDatabase turns into a
// database.
class PartnerPostbackTest : public ::testing::TestWithParam<std::string> {};

TEST_P(PartnerPostbackTest, APostbackKeepsAnInstallOnlyWhenItVerifiesAndOnlyForItsPlayer) {
  // libsodium must be initialised before the signatures are computed. It returns 0 the first time,
  // 1 when already initialised and -1 on failure, hence the test for at least 0.
  ASSERT_GE(sodium_init(), 0);
  TempDir dir;
  const std::string db = freshDatabase(GetParam(), dir);
  if (db.empty()) GTEST_SKIP() << "PostgreSQL is not available (HILO_TEST_PG_URL unset)";
  // Only trevlo is given a postback secret, so a postback from any other partner name has no key
  // to verify against.
  ServerProcess server(db, testConfig(std::string(R"("logins_per_minute": 0,
      "partner_postback_secrets": {"trevlo": ")") +
                                      kSecret + R"("},
      "partner_standin": {"secret": "stand-in-partner-secret-0123"})"));
  HttpClient http(server.port(), false);
  // The operator's routes are called on the console's port, apart from the game's.
  HttpClient admin(server.consolePort(), false);
  const Player a = loginDevice(http, "installer");
  const Player b = loginDevice(http, "someone else");
  // The request body is empty: the player is known by the token alone, so nobody can ask for
  // another player's installs.
  const auto installed = [&](const Player& p) {
    return http.post("/v1/partners/installed", json::object(), p.token).json["packages"];
  };
  // One clock reading serves all the cases, so the expired one is exactly 90000 seconds, or 25
  // hours, behind the others.
  const std::int64_t now = std::time(nullptr);
  struct Case {
    const char* what;
    std::string target;
    std::string answer;
  };
  // Apart from the deliberate replay of i1, each case has its own transaction id, so a refusal
  // comes from the defect it names. The %3C in the bad package id decodes to a less-than sign.
  const std::vector<Case> cases = {
      {"good signature", postback(kSecret, "trevlo", a.id, "com.partner.one", "i1", now), "200"},
      {"replayed transaction id", postback(kSecret, "trevlo", a.id, "com.partner.two", "i1", now),
       "200"},
      {"wrong secret",
       postback("another-secret-entirely", "trevlo", a.id, "com.partner.two", "i2", now),
       "403 Forbidden"},
      {"unknown partner", postback(kSecret, "nobody", a.id, "com.partner.two", "i3", now),
       "403 Forbidden"},
      {"another player's user id", postback(kSecret, "trevlo", b.id, "com.partner.two", "i4", now),
       "200"},
      {"expired", postback(kSecret, "trevlo", a.id, "com.partner.two", "i5", now - 90000),
       "403 Forbidden"},
      {"not a package id", postback(kSecret, "trevlo", a.id, "com.partner%3Ctwo", "i6", now),
       "400 InvalidRequest"},
      {"a user id of nobody",
       postback(kSecret, "trevlo", "00000000000000FF", "com.partner.two", "i7", now),
       "404 AccountNotFound"},
  };
  // The order matters: the good postback must use up i1 before the replay arrives.
  for (const auto& c : cases) {
    auto r = http.get(c.target);
    EXPECT_EQ(outcome(r), c.answer) << c.what << ": " << r.body;
  }
  // The replay was answered 200 yet com.partner.two is absent, so a repeated transaction id is
  // acknowledged without keeping a second install.
  EXPECT_EQ(installed(a), json::array({"com.partner.one"}));
  // This install comes from case i4, which was correctly signed and named this player.
  EXPECT_EQ(installed(b), json::array({"com.partner.two"}));
  EXPECT_EQ(outcome(http.post("/v1/partners/installed", json::object(), "")),
            "401 NotAuthenticated");

  // The stand-in partner's page installs through its own signed postback.
  auto page = http.request("POST", "/partners/apps/com.partner.three/install", "user_id=" + a.id,
                           "", "application/x-www-form-urlencoded");
  EXPECT_EQ(page.status, 200) << page.body;
  // The earlier install stays, and the new one is listed after it.
  EXPECT_EQ(installed(a), json::array({"com.partner.one", "com.partner.three"}));
  EXPECT_EQ(http.request("POST", "/partners/apps/com.partner.three/install", "user_id=<script>", "",
                         "application/x-www-form-urlencoded")
                .status,
            400);

  auto listed = admin.post("/admin/v1/players/installs", {{"player_id", a.id}}, kTestAdminToken);
  // Asserted rather than expected, because the next line reads the body as a successful listing.
  ASSERT_EQ(outcome(listed), "200") << listed.body;
  // Installs one and three; the one kept for the other player is not counted.
  EXPECT_EQ(listed.json["installs"].size(), 2u);
  // The operator's listings name a player that is not there, as the ledger's do.
  for (const char* route : {"/admin/v1/players/installs", "/admin/v1/players/views"})
    EXPECT_EQ(outcome(admin.post(route, {{"player_id", "0000000000000000"}}, kTestAdminToken)),
              "404 AccountNotFound")
        << route;
}

INSTANTIATE_TEST_SUITE_P(Kinds, PartnerPostbackTest, ::testing::ValuesIn(kServerKinds),
                         [](const ::testing::TestParamInfo<std::string>& kind) {
                           // The kind becomes the suffix of the test's name, so each kind must be
                           // unique and made only of characters GoogleTest accepts in names.
                           return kind.param;
                         });

}  // namespace
}  // namespace hilo::server::test
