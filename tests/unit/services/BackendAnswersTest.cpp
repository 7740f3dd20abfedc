// Reading hilo-server's answers: members of the wrong type or out of the 32-bit range make an
// answer unreadable, error objects give their NAME, times parse only as UTC texts.
#include <gtest/gtest.h>

#include "services/BackendAnswers.h"

namespace hilo::services::answers {
namespace {

// Feeds literal JSON bodies to the functions that read the server's answers and checks the value,
// or the empty optional, they return. No server or network takes part. Each reader accepts or
// refuses an answer as a whole, so one bad or absent member leaves no partial result. Error bodies
// are the exception: they give an error object even when they cannot be read.
TEST(BackendAnswers, CurrencyAnswersHoldA32BitBalance) {
  struct Case {
    const char* body;
    std::optional<int> balance;
  };
  // Both 32-bit edges are accepted and the numbers one past them refused: cut to 32 bits,
  // 2147483648 would turn into -2147483648. A fraction is not rounded, a quoted number is not
  // converted, and an object inside an array does not count.
  const Case cases[] = {
      {R"({"code":"CO","balance":12})", 12},
      {R"({"code":"CO","balance":-2147483648})", INT32_MIN},
      {R"({"code":"CO","balance":2147483647})", INT32_MAX},
      {R"({"code":"CO","balance":2147483648})", std::nullopt},
      {R"({"code":"CO","balance":-2147483649})", std::nullopt},
      {R"({"code":"CO","balance":1.5})", std::nullopt},
      {R"({"code":"CO","balance":"12"})", std::nullopt},
      {R"({"balance":12})", std::nullopt},
      {R"([{"code":"CO","balance":12}])", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto r = currency(c.body);
    // Reduces the answer to its balance, so that a readable and an unreadable body are checked by
    // the same comparison.
    EXPECT_EQ(r ? std::optional<int>(r->balance) : std::nullopt, c.balance);
  }
}

TEST(BackendAnswers, AnswersOfEachOperationRead) {
  // The qualifier is needed: the variable login is already in scope in its own initializer and
  // hides the function of that name.
  auto login = answers::login(R"({"player_id":"0123456789ABCDEF","session":"t","created":true})");
  ASSERT_TRUE(login);
  EXPECT_EQ(login->result.playerId, "0123456789ABCDEF");
  EXPECT_TRUE(login->result.created);
  EXPECT_EQ(login->session, "t");
  // A player id without a session is no login.
  EXPECT_FALSE(answers::login(R"({"player_id":"0123456789ABCDEF"})"));

  auto balances = inventory(R"({"currencies":{"CO":5,"ST":10}})");
  ASSERT_TRUE(balances);
  EXPECT_EQ(balances->at("ST"), 10);
  // A single amount given as text makes the whole wallet unreadable.
  EXPECT_FALSE(inventory(R"({"currencies":{"CO":"5"}})"));

  auto info = playerInfo(
      R"({"profile":{"player_id":"P","display_name":"Ann"},)"
      R"("account":{"created":"2026-01-01T12:00:00Z","email":"a@b.org"},"currencies":{"CO":1}})");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->playerId, "P");
  EXPECT_EQ(info->email, "a@b.org");
  EXPECT_EQ(info->currencies.at("CO"), 1);
  // The profile alone is not enough without the account and the currencies.
  EXPECT_FALSE(playerInfo(R"({"profile":{"player_id":"P","display_name":"Ann"}})"));

  auto bought =
      purchase(R"({"purchase_id":"X","item_id":"1 USD For Tier 1 Countries","price":2000,)"
               R"("currency":"CO","balance":7})");
  ASSERT_TRUE(bought);
  EXPECT_EQ(bought->balance, 7);
  EXPECT_FALSE(purchase(R"({"purchase_id":"X"})"));
}

TEST(BackendAnswers, TitleSettingsAreTextsByKey) {
  // Values stay texts even where they look like a number or a truth value; the bare number 1.3
  // further down is refused.
  auto s = titleSettings(R"({"settings":{"LatestVersion":"1.3","ServerMaintenance":"true"}})");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->size(), 2u);
  EXPECT_EQ(s->at("LatestVersion"), "1.3");
  // An empty settings object is a valid answer, unlike a body with no settings member.
  auto none = titleSettings(R"({"settings":{}})");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_FALSE(titleSettings(R"({"settings":{"LatestVersion":1.3}})"));
  EXPECT_FALSE(titleSettings(R"({"settings":["LatestVersion"]})"));
  EXPECT_FALSE(titleSettings(R"({})"));
}

TEST(BackendAnswers, ErrorsGiveTheBackendsName) {
  struct Case {
    long status;
    const char* body;
    const char* code;
    const char* message;
  };
  // A null message marks the bodies that cannot be read as an error. For those the message must
  // contain the status number, such as 502. An error with a name but no message keeps its name and
  // gets an empty message.
  const Case cases[] = {
      {409, R"({"error":"WrongPrice","message":"price is 2000"})", "WrongPrice", "price is 2000"},
      {401, R"({"error":"NotAuthenticated"})", "NotAuthenticated", ""},
      {502, "<html>bad gateway</html>", "InvalidAnswer", nullptr},
      {500, R"({"error":42})", "InvalidAnswer", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto e = error(c.status, c.body);
    EXPECT_EQ(e.code, c.code);
    if (c.message) {
      EXPECT_EQ(e.message, c.message);
    } else {
      EXPECT_NE(e.message.find(std::to_string(c.status)), std::string::npos);
    }
  }
}

TEST(BackendAnswers, UtcTextsParseToTheSecond) {
  struct Case {
    const char* text;
    std::optional<long long> epoch;
  };
  // The refused texts are a February 29 outside a leap year, hour 24, minute 60, a missing Z, a
  // space in place of the T, a numeric offset and an empty text.
  const Case cases[] = {
      {"2026-01-01T12:00:00Z", 1767268800},
      {"2026-12-31T23:59:59Z", 1798761599},  // the year's last second
      {"2027-01-01T00:00:00Z", 1798761600},  // and the next year's first
      {"2028-02-29T00:00:00Z", 1835395200},  // a leap day
      {"2026-02-29T00:00:00Z", std::nullopt},
      {"2026-01-01T24:00:00Z", std::nullopt},
      {"2026-01-01T12:60:00Z", std::nullopt},
      {"2026-01-01T12:00:00", std::nullopt},
      {"2026-01-01 12:00:00Z", std::nullopt},
      {"2026-01-01T12:00:00+01", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto t = parseUtc(c.text);
    std::optional<long long> epoch;
    if (t) epoch = std::chrono::duration_cast<std::chrono::seconds>(t->time_since_epoch()).count();
    EXPECT_EQ(epoch, c.epoch);
  }
  auto time = serverTime(R"({"time":"2026-01-01T12:00:00Z"})");
  ASSERT_TRUE(time);
  // The member is there and is a text, but not a time, so the answer is unreadable.
  EXPECT_FALSE(serverTime(R"({"time":"noon"})"));
}

}  // namespace
}  // namespace hilo::services::answers
