// The ad network's signed reward callbacks against a real hilo-server: which callbacks keep a
// view, and that a verified feature's credit passes only by spending an unused view of the
// player's own.
#include <gtest/gtest.h>
#include <sodium.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <thread>

#include "tests/server/support/protocol_client.h"
#include "tests/server/support/shared_servers.h"

namespace hilo::server::test {
namespace {

using nlohmann::json;

struct KeyPair {
  unsigned char pub[crypto_sign_PUBLICKEYBYTES];
  unsigned char sec[crypto_sign_SECRETKEYBYTES];
  KeyPair() { crypto_sign_keypair(pub, sec); }
  std::string publicHex() const {
    char hex[2 * sizeof pub + 1];
    sodium_bin2hex(hex, sizeof hex, pub, sizeof pub);
    return hex;
  }
};

// A callback as the network sends it: the fields, then the signature of what precedes it
// and the key id.
std::string callback(const KeyPair& signer, const std::string& keyId, const std::string& user,
                     const std::string& feature, const std::string& transaction,
                     std::int64_t timestamp) {
  const std::string query =
      "ad_network=standin&custom_data=" + feature +
      "&reward_amount=1&reward_item=reward&timestamp=" + std::to_string(timestamp) +
      "&transaction_id=" + transaction + "&user_id=" + user;
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(query.data()),
                       query.size(), signer.sec);
  char text[sodium_base64_ENCODED_LEN(crypto_sign_BYTES, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
  sodium_bin2base64(text, sizeof text, sig, sizeof sig, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  return "/v1/ads/reward-callback?" + query + "&signature=" + text + "&key_id=" + keyId;
}

void writeKeys(const std::string& path, const json& keys) {
  const std::string tmp = path + ".new";
  std::ofstream(tmp) << keys.dump();
  std::rename(tmp.c_str(), path.c_str());  // the server never reads a half-written file
}

class RewardCallbackTest : public ::testing::TestWithParam<std::string> {};

TEST_P(RewardCallbackTest, ACallbackKeepsAViewOnlyWhenItVerifiesAndAViewPaysOneCreditOfItsPlayer) {
  ASSERT_GE(sodium_init(), 0);
  TempDir dir;
  const std::string db = freshDatabase(GetParam(), dir);
  if (db.empty()) GTEST_SKIP() << "PostgreSQL is not available (HILO_TEST_PG_URL unset)";
  const KeyPair first, second, stranger;
  const std::string keysFile = dir.file("ad-keys.json");
  writeKeys(keysFile, {{"k1", first.publicHex()}});
  ServerProcess server(db, testConfig(R"("logins_per_minute": 0, "ad_network_keys_file": ")" +
                                      keysFile + R"(", "verified_view_window_seconds": 3600)"));
  HttpClient http(server.port(), false);
  HttpClient admin(server.consolePort(), false);
  const Player a = loginDevice(http, "watcher");
  const Player b = loginDevice(http, "someone else");
  const auto setting = [&](const std::string& key, const std::string& value) {
    auto r = admin.post("/admin/v1/title-settings",
                        {{"title", "HILO"}, {"key", key}, {"value", value}}, kTestAdminToken);
    ASSERT_EQ(outcome(r), "200") << r.body;
  };
  const auto hearts = [&](const Player& p) {
    return outcome(http.post("/v1/currency/add", {{"code", "ST"}, {"amount", 10}}, p.token));
  };
  const auto stamina = [&](const Player& p) {
    return http.post("/v1/inventory", json::object(), p.token).json["currencies"]["ST"];
  };

  // Verification off: today's behaviour, the client's credit alone earns.
  EXPECT_EQ(hearts(a), "200");
  setting("VerifiedVideo.stamina", "true");
  EXPECT_EQ(hearts(a), "403 CreditRefused");  // a client that sends the credit without an ad

  const std::int64_t now = std::time(nullptr);
  struct Case {
    const char* what;
    std::string target;
    std::string answer;     // of the callback
    std::string creditOfA;  // A's hearts credit right after it
  };
  const std::vector<Case> cases = {
      {"good signature", callback(first, "k1", a.id, "stamina", "t1", now), "200", "200"},
      {"the view is spent", "", "", "403 CreditRefused"},
      {"replayed transaction id", callback(first, "k1", a.id, "stamina", "t1", now), "200",
       "403 CreditRefused"},
      {"wrong key", callback(stranger, "k1", a.id, "stamina", "t2", now), "403 Forbidden",
       "403 CreditRefused"},
      {"unknown key id", callback(first, "k9", a.id, "stamina", "t3", now), "403 Forbidden",
       "403 CreditRefused"},
      {"another player's user id", callback(first, "k1", b.id, "stamina", "t4", now), "200",
       "403 CreditRefused"},
      {"expired", callback(first, "k1", a.id, "stamina", "t5", now - 3700), "403 Forbidden",
       "403 CreditRefused"},
      {"a feature that did not ask for a video",
       callback(first, "k1", a.id, "daily_check_in", "t6", now), "400 InvalidRequest",
       "403 CreditRefused"},
      {"a user id of nobody", callback(first, "k1", "00000000000000FF", "stamina", "t7", now),
       "404 AccountNotFound", "403 CreditRefused"},
      {"key not yet rotated in", callback(second, "k2", a.id, "stamina", "t8", now),
       "403 Forbidden", "403 CreditRefused"},
  };
  for (const auto& c : cases) {
    if (!c.target.empty()) {
      auto r = http.get(c.target);
      EXPECT_EQ(outcome(r), c.answer) << c.what << ": " << r.body;
    }
    EXPECT_EQ(hearts(a), c.creditOfA) << c.what;
  }
  const json afterTable = stamina(a);

  // Key rotated in without a restart: k2 joins, then k1 leaves.
  writeKeys(keysFile, {{"k1", first.publicHex()}, {"k2", second.publicHex()}});
  EXPECT_EQ(outcome(http.get(callback(second, "k2", a.id, "stamina", "t8", now))), "200");
  EXPECT_EQ(hearts(a), "200");
  writeKeys(keysFile, {{"k2", second.publicHex()}});
  EXPECT_EQ(outcome(http.get(callback(first, "k1", a.id, "stamina", "t9", now))), "403 Forbidden");
  EXPECT_EQ(hearts(a), "403 CreditRefused");
  EXPECT_EQ(stamina(a), afterTable.get<int>() + 10);

  // B's view was B's: A could not spend it, B can, once.
  const json bBefore = stamina(b);
  EXPECT_EQ(hearts(b), "200");
  EXPECT_EQ(hearts(b), "403 CreditRefused");
  EXPECT_EQ(stamina(b), bBefore.get<int>() + 10);

  // A's ledger: one hearts row a view, each naming its view.
  auto ledger = admin.post("/admin/v1/ledger", {{"player_id", a.id}}, kTestAdminToken);
  ASSERT_EQ(outcome(ledger), "200") << ledger.body;
  std::vector<std::string> refs;
  for (const auto& row : ledger.json["ledger"])
    if (row["code"] == "ST" && row["reason"] == "add") refs.push_back(row["ref"]);
  EXPECT_EQ(refs, (std::vector<std::string>{"", "view:t1", "view:t8"}));

  // A malformed callback is refused and keeps nothing.
  EXPECT_EQ(outcome(http.get("/v1/ads/reward-callback?user_id=" + a.id)), "400 InvalidRequest");
  EXPECT_EQ(
      outcome(http.get("/v1/ads/reward-callback?user_id=" + a.id + "&signature=%%%&key_id=k2")),
      "400 InvalidRequest");

  // Off again: the client's word is enough once more (B's bucket is untouched: B's credit
  // spent a view).
  setting("VerifiedVideo.stamina", "");
  EXPECT_EQ(hearts(b), "200");
}

std::string randomSeed() {
  unsigned char seed[crypto_sign_SEEDBYTES];
  randombytes_buf(seed, sizeof seed);
  char hex[2 * sizeof seed + 1];
  sodium_bin2hex(hex, sizeof hex, seed, sizeof seed);
  return hex;
}

TEST_P(RewardCallbackTest, TheStandInNetworkConfirmsOnlyAVideoThatRanToItsEnd) {
  ASSERT_GE(sodium_init(), 0);
  TempDir dir;
  const std::string db = freshDatabase(GetParam(), dir);
  if (db.empty()) GTEST_SKIP() << "PostgreSQL is not available (HILO_TEST_PG_URL unset)";
  ServerProcess server(
      db, testConfig(R"("logins_per_minute": 0, "ad_network_standin": {"seed": ")" + randomSeed() +
                     R"(", "video_seconds": 1})"));
  HttpClient http(server.port(), false);
  HttpClient admin(server.consolePort(), false);
  const Player a = loginDevice(http, "watcher");
  ASSERT_EQ(
      outcome(admin.post("/admin/v1/title-settings",
                         {{"title", "HILO"}, {"key", "VerifiedVideo.stamina"}, {"value", "true"}},
                         kTestAdminToken)),
      "200");
  const auto hearts = [&] {
    return outcome(http.post("/v1/currency/add", {{"code", "ST"}, {"amount", 7}}, a.token));
  };
  const auto form = [&](const std::string& path, const std::string& body) {
    return outcome(http.request("POST", path, body, "", "application/x-www-form-urlencoded"));
  };
  // A client that skips the ad, and one that forges the network's callback under its key id.
  EXPECT_EQ(hearts(), "403 CreditRefused");
  const KeyPair forger;
  EXPECT_EQ(
      outcome(http.get(callback(forger, "standin", a.id, "stamina", "f1", std::time(nullptr)))),
      "403 Forbidden");
  EXPECT_EQ(hearts(), "403 CreditRefused");

  const std::string start = "view_id=v1&user_id=" + a.id + "&custom_data=stamina";
  EXPECT_EQ(form("/adnet/v1/views/start", start), "200");
  EXPECT_EQ(form("/adnet/v1/views/start", start), "400 InvalidRequest");  // playing already
  // Closed before its end: the network sends nothing, and the view plays on.
  EXPECT_EQ(form("/adnet/v1/views/complete", "view_id=v1"), "403 Forbidden");
  EXPECT_EQ(hearts(), "403 CreditRefused");
  // Watched to the end: the network's signed callback is in before the completion answers.
  std::string done;
  for (int i = 0; i < 600 && (done = form("/adnet/v1/views/complete", "view_id=v1")) != "200"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(done, "200");
  EXPECT_EQ(hearts(), "200");
  EXPECT_EQ(hearts(), "403 CreditRefused");
  EXPECT_EQ(form("/adnet/v1/views/complete", "view_id=v1"), "404 NotFound");
}

INSTANTIATE_TEST_SUITE_P(Kinds, RewardCallbackTest, ::testing::ValuesIn(kServerKinds),
                         [](const ::testing::TestParamInfo<std::string>& kind) {
                           return kind.param;
                         });

}  // namespace
}  // namespace hilo::server::test
