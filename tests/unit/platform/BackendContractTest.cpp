// One suite of backend rules run over both backend clients: the in-memory backend of hilo-sim
// and the HTTP client against a real hilo-server on loopback. Both must answer alike.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <optional>

#include "services/HttpBackend.h"
#include "sim/MemoryBackend.h"
#include "support/MainQueue.h"
#include "support/ServerProcess.h"

namespace hilo {
namespace {

using platform::BackendError;

// One backend client with its main-thread queue.
struct Client {
  // Declared first and so destroyed last: the backend posts its answers through a poster taken
  // from this queue.
  test::MainQueue queue;
  std::unique_ptr<platform::Backend> backend;
  // Kept for the in-memory client.
  std::unique_ptr<sim::SimClock> clock;
  // The in-memory backend is built on this log and the clock above, so the client owns both.
  std::unique_ptr<sim::EventLog> events;
  // Set by httpClient() only. The server process belongs to the client, so resetting the client
  // also ends the server.
  std::unique_ptr<test::ServerProcess> server;
};

// What one call came to: a success fills value, a failure fills error. code() turns a success into
// an empty text, so a test can compare both results with one expected string. answered tells a
// failure from a call that got no answer.
template <class T>
struct Outcome {
  bool answered = false;
  std::optional<T> value;
  BackendError error;
  std::string code() const { return value ? "" : error.code; }
};

// Makes one call under a live lifetime and runs the queue until its answer.
template <class T, class Call>
Outcome<T> await(Client& c, Call call) {
  Outcome<T> out;
  // Ends when await() returns. Should the wait give up, an answer that arrives later is dropped
  // instead of being written to the local out.
  platform::Lifetime life;
  call(
      life.token(),
      [&out](const T& v) {
        out.value = v;
        out.answered = true;
      },
      [&out](const BackendError& e) {
        out.error = e;
        out.answered = true;
      });
  EXPECT_FALSE(out.answered) << "an answer must not arrive inside the call";
  EXPECT_TRUE(c.queue.runUntil([&out] { return out.answered; })) << "no answer arrived";
  return out;
}

// Builds the client on a simulated clock with a fixed time. The clock and the log come first
// because the backend is constructed from them.
std::unique_ptr<Client> memoryClient() {
  auto c = std::make_unique<Client>();
  c->clock = std::make_unique<sim::SimClock>();
  c->clock->utc = 1767268800;  // 2026-01-01T12:00:00Z
  c->events = std::make_unique<sim::EventLog>();
  auto backend = std::make_unique<sim::MemoryBackend>(*c->clock, *c->events);
  // Set while the pointer still has its concrete type, before it moves into the platform::Backend
  // member.
  backend->post = c->queue.poster();
  c->backend = std::move(backend);
  return c;
}

// Starts a server of its own for each client. A title other than the default lets a test provoke
// the server's refusal. Returns null when the server gave no address, so callers must check the
// result before they use it.
std::unique_ptr<Client> httpClient(const std::string& title = "HILO") {
  auto c = std::make_unique<Client>();
  // The contract is the wallet's arithmetic (32-bit edges, any amount), as the simulated
  // backend runs it: the earning rules stay off here and have their own suites.
  c->server = std::make_unique<test::ServerProcess>(
      test::ServerProcess::Options{R"("earning_rules": false)", {}});
  if (c->server->baseUrl().empty()) return nullptr;
  c->backend = std::make_unique<services::HttpBackend>(
      c->queue.poster(), services::HttpBackendSettings{c->server->baseUrl(), title});
  return c;
}

// The parameter names the client under test. Each test gets a new fixture and with it a new
// client, over HTTP also a new server process, so accounts and balances do not carry over from one
// test to the next.
class BackendContract : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "memory") {
      client_ = memoryClient();
      return;
    }
    if (test::ServerProcess::binary().empty()) GTEST_SKIP() << "hilo-server is not built";
    client_ = httpClient();
    ASSERT_TRUE(client_) << "hilo-server did not start";
  }

  platform::Backend& backend() { return *client_->backend; }

  // Like the helpers after it, this turns an asynchronous call into a plain one: await() supplies
  // the owner and both handlers, and the queue runs until one of them is called.
  Outcome<platform::LoginResult> device(const std::string& id, bool create) {
    return await<platform::LoginResult>(*client_, [&](auto owner, auto ok, auto fail) {
      backend().loginWithDeviceId(owner, id, create, ok, fail);
    });
  }
  Outcome<platform::LoginResult> email(const std::string& address, const std::string& password) {
    return await<platform::LoginResult>(*client_, [&](auto owner, auto ok, auto fail) {
      backend().loginWithEmail(owner, address, password, ok, fail);
    });
  }
  Outcome<platform::LoginResult> enrol(const std::string& address, const std::string& password) {
    return await<platform::LoginResult>(*client_, [&](auto owner, auto ok, auto fail) {
      backend().registerUser(owner, "Ann", address, password, false, ok, fail);
    });
  }
  Outcome<platform::Balances> inventory() {
    return await<platform::Balances>(
        *client_, [&](auto owner, auto ok, auto fail) { backend().getInventory(owner, ok, fail); });
  }
  // Passes the amount on unchanged, negative values included, because refusing them is the
  // backend's part.
  Outcome<platform::CurrencyResult> change(bool add, const std::string& code, int amount) {
    return await<platform::CurrencyResult>(*client_, [&](auto owner, auto ok, auto fail) {
      if (add)
        backend().addCurrency(owner, code, amount, ok, fail);
      else
        backend().subtractCurrency(owner, code, amount, ok, fail);
    });
  }
  // The price is what the caller believes the item costs. The backend compares it with its own, so
  // a test can send a wrong one. Payment is in CO throughout.
  Outcome<platform::PurchaseResult> buy(const std::string& item, int price) {
    return await<platform::PurchaseResult>(*client_, [&](auto owner, auto ok, auto fail) {
      backend().purchaseItem(owner, item, price, "CO", ok, fail);
    });
  }
  Outcome<platform::TitleSettings> settings() {
    return await<platform::TitleSettings>(*client_, [&](auto owner, auto ok, auto fail) {
      backend().getTitleSettings(owner, ok, fail);
    });
  }
  Outcome<platform::PlayerInfo> info(const std::string& player) {
    return await<platform::PlayerInfo>(*client_, [&](auto owner, auto ok, auto fail) {
      backend().getPlayerInfo(owner, player, ok, fail);
    });
  }

  std::unique_ptr<Client> client_;
};

// One player's wallet is carried through the whole test, so the order of the steps matters. CO
// goes from 0 to 2500, then 2499, and ends at 499 after the one purchase that succeeds.
TEST_P(BackendContract, WalletRulesAnswerAsTheServerDoes) {
  // No login has happened yet, so there is no session to read a wallet with.
  EXPECT_EQ(inventory().code(), "NotAuthenticated");
  // With create false an unknown device is refused and no account is made, which is why the next
  // login still reports created.
  EXPECT_EQ(device("device-a", false).code(), "AccountNotFound");
  auto first = device("device-a", true);
  ASSERT_EQ(first.code(), "");
  EXPECT_TRUE(first.value->created);
  EXPECT_EQ(first.value->playerId.size(), 16u);
  auto again = device("device-a", true);
  ASSERT_EQ(again.code(), "");
  EXPECT_FALSE(again.value->created);
  EXPECT_EQ(again.value->playerId, first.value->playerId);

  auto opening = inventory();
  ASSERT_EQ(opening.code(), "");
  EXPECT_EQ(opening.value->size(), 8u);
  EXPECT_EQ(opening.value->at("ST"), 10);
  EXPECT_EQ(opening.value->at("CO"), 0);

  // An empty error means the change must succeed and leave the given balance. In refused rows the
  // balance is a filler and is not compared.
  struct Change {
    bool add;
    const char* code;
    int amount;
    const char* error;
    int balance;
  };
  // The rows build on each other. CO stands at 2499 when INT_MAX is added, which passes the upper
  // edge and is refused. ST goes from 10 to -1, then -1 - INT_MAX lands exactly on INT_MIN, and
  // taking one more is refused.
  const Change changes[] = {
      {true, "CO", 2500, "", 2500},
      {false, "CO", 1, "", 2499},
      {true, "CO", -1, "InvalidRequest", 0},
      {false, "CO", -5, "InvalidRequest", 0},
      {true, "XX", 1, "CurrencyNotFound", 0},
      {true, "CO", INT_MAX, "BalanceOutOfRange", 0},
      {false, "ST", 11, "", -1},  // stamina may go below zero; only the int32 range bounds it
      {false, "ST", INT_MAX, "", INT_MIN},
      {false, "ST", 1, "BalanceOutOfRange", 0},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(std::string(c.add ? "add " : "subtract ") + c.code + " " +
                 std::to_string(c.amount));
    auto r = change(c.add, c.code, c.amount);
    EXPECT_EQ(r.code(), c.error);
    if (r.value) {
      EXPECT_EQ(r.value->balance, c.balance);
    }
  }

  struct Purchase {
    const char* item;
    int price;
    const char* error;
  };
  // The two refused purchases must cost nothing: 2499 CO are still there for the third row, which
  // pays 2000 and leaves 499. The fourth row is the same purchase again, now with too little left.
  const Purchase purchases[] = {
      {"1 USD For Tier 1 Countries", 1999, "WrongPrice"},
      {"7 USD For Tier 1 Countries", 2000, "ItemNotFound"},
      {"1 USD For Tier 1 Countries", 2000, ""},
      {"1 USD For Tier 1 Countries", 2000, "InsufficientFunds"},
  };
  for (const auto& p : purchases) {
    SCOPED_TRACE(std::string(p.item) + " at " + std::to_string(p.price));
    auto r = buy(p.item, p.price);
    EXPECT_EQ(r.code(), p.error);
    if (r.value) {
      EXPECT_EQ(r.value->balance, 499);
    }
  }

  auto mine = info(first.value->playerId);
  ASSERT_EQ(mine.code(), "");
  EXPECT_EQ(mine.value->playerId, first.value->playerId);
  // A device login gives no address, and the profile shows that as an empty text.
  EXPECT_EQ(mine.value->email, "");
  EXPECT_EQ(mine.value->currencies.at("CO"), 499);
  // A player may read their own record but not that of another id.
  EXPECT_EQ(info("00000000000000AB").code(), "Forbidden");
}

// Enrols with a mixed-case address and then uses it in other spellings: the address is compared
// without regard to case and is reported in lower case.
TEST_P(BackendContract, EmailAccountsAnswerAsTheServerDoes) {
  auto made = enrol("Ann@Example.org", "secret1");
  ASSERT_EQ(made.code(), "");
  struct Case {
    const char* address;
    const char* password;
    const char* error;
  };
  // The wrong password and the unknown address have different codes, and a text that is no address
  // at all is refused as a bad request. The last row differs from the enrolled address in case
  // only and must reach the same player.
  const Case logins[] = {
      {"ann@example.org", "wrong-password", "InvalidCredentials"},
      {"nobody@example.org", "secret1", "AccountNotFound"},
      {"not-an-address", "secret1", "InvalidRequest"},
      {"ANN@example.org", "secret1", ""},
  };
  for (const auto& c : logins) {
    SCOPED_TRACE(c.address);
    auto r = email(c.address, c.password);
    EXPECT_EQ(r.code(), c.error);
    if (r.value) {
      EXPECT_EQ(r.value->playerId, made.value->playerId);
    }
  }
  // The same address in another case is already taken, even with a different password.
  EXPECT_EQ(enrol("ann@example.org", "other-secret").code(), "EmailAddressNotAvailable");
  // Five characters are too few for a password, while the seven of "secret1" were accepted above.
  EXPECT_EQ(enrol("bob@example.org", "short").code(), "InvalidRequest");
  auto mine = info(made.value->playerId);
  ASSERT_EQ(mine.code(), "");
  EXPECT_EQ(mine.value->email, "ann@example.org");
  EXPECT_EQ(mine.value->displayName, "Ann");
}

// Settings are asked for before and after a login, so the first refusal can only come from the
// absent session. A title without settings answers with an empty map, not with an error.
TEST_P(BackendContract, TitleSettingsNeedASessionAndStartEmpty) {
  EXPECT_EQ(settings().code(), "NotAuthenticated");
  ASSERT_EQ(device("device-settings", true).code(), "");
  auto s = settings();
  ASSERT_EQ(s.code(), "");
  EXPECT_TRUE(s.value->empty());
}

TEST_P(BackendContract, ServerTimeIsAWholeSecond) {
  auto r = await<platform::TimePoint>(
      *client_, [&](auto owner, auto ok, auto fail) { backend().getServerTime(owner, ok, fail); });
  ASSERT_EQ(r.code(), "");
  // The remainder after dividing by one second must be zero, so a client that passes on fractions
  // of a second fails here.
  EXPECT_EQ(r.value->time_since_epoch() % std::chrono::seconds(1),
            platform::TimePoint::duration::zero());
}

// The owner is destroyed before the queue has run, so the login's answer finds no one to call.
// Both handlers set the same flag, since neither may run.
TEST_P(BackendContract, AnAnswerToADestroyedCallerIsDropped) {
  bool called = false;
  {
    platform::Lifetime life;
    backend().loginWithDeviceId(
        life.token(), "device-b", true, [&](const platform::LoginResult&) { called = true; },
        [&](const BackendError&) { called = true; });
  }
  // The login still happened: once its answer is in (answers come in order), the client has
  // its session.
  auto time = await<platform::TimePoint>(
      *client_, [&](auto owner, auto ok, auto fail) { backend().getServerTime(owner, ok, fail); });
  EXPECT_EQ(time.code(), "");
  // Reading the wallet succeeds only with a session, which shows that the client kept it although
  // the caller's handlers were dropped.
  auto later = inventory();
  EXPECT_EQ(later.code(), "");
  EXPECT_FALSE(called);
}

// The parameter also becomes the last part of each test's name. SetUp() compares it with "memory"
// and takes any other value for the HTTP client.
INSTANTIATE_TEST_SUITE_P(Clients, BackendContract, ::testing::Values("memory", "http"),
                         [](const auto& param) { return param.param; });

// These failures exist only for the HTTP client, so they stand outside the shared suite.
TEST(HttpBackend, TransportAndTitleFailuresHaveTheirOwnCodes) {
  if (test::ServerProcess::binary().empty()) GTEST_SKIP() << "hilo-server is not built";
  auto wrongTitle = httpClient("NOPE");
  ASSERT_TRUE(wrongTitle);
  auto login = [](Client& c) {
    return await<platform::LoginResult>(c, [&](auto owner, auto ok, auto fail) {
      c.backend->loginWithDeviceId(owner, "device-c", true, ok, fail);
    });
  };
  EXPECT_EQ(login(*wrongTitle).code(), "InvalidTitle");

  // Nothing listens on the port of a server that has stopped.
  std::string url = wrongTitle->server->baseUrl();
  // Ends the server together with its client. The address was copied first because it is read from
  // the server object.
  wrongTitle.reset();
  // Has a queue and a backend but no server of its own; it is pointed at the address that was just
  // given up.
  Client closed;
  closed.backend = std::make_unique<services::HttpBackend>(
      closed.queue.poster(), services::HttpBackendSettings{url, "HILO"});
  auto r = login(closed);
  EXPECT_EQ(r.code(), "ConnectionFailed");
  EXPECT_FALSE(r.error.message.empty());
}

}  // namespace
}  // namespace hilo
