// The outbox over the store: written before it is sent, the same key on every send, headers of
// the form sender, kept until delivered and never sent twice at once.
#include "services/StoreOutbox.h"

#include <gtest/gtest.h>

#include "sim/MemoryStore.h"

namespace hilo {
namespace {

// Posts wait until the test answers them.
class HeldHttp : public platform::Http {
 public:
  struct Post {
    std::string url;
    platform::FormFields fields;
    platform::HttpHeaders headers;
    std::function<void(const platform::HttpPostResult&)> done;
    std::string storedAtSend;
  };
  explicit HeldHttp(const platform::Store& store) : store_(store) {}
  void get(platform::LifetimeToken, std::string,
           std::function<void(const platform::HttpGetResult&)>) override {}
  using platform::Http::postForm;
  void postForm(platform::LifetimeToken owner, std::string url, platform::FormFields fields,
                platform::HttpHeaders headers,
                std::function<void(const platform::HttpPostResult&)> done) override {
    posts.push_back({std::move(url), std::move(fields), std::move(headers),
                     platform::guarded(owner, std::move(done)),
                     store_.getText(services::StoreOutbox::kStoreKey)});
  }
  void answer(std::size_t i, bool ok) { posts.at(i).done({ok, ok, ok ? "" : "refused"}); }
  std::vector<Post> posts;

 private:
  const platform::Store& store_;
};

std::string header(const HeldHttp::Post& p, const std::string& name) {
  for (const auto& [n, v] : p.headers)
    if (n == name) return v;
  return "";
}

TEST(StoreOutbox, KeepsARequestUntilItsEndpointTakesIt) {
  sim::MemoryStore store;
  HeldHttp http(store);
  std::string session;
  services::StoreOutbox outbox(store);
  outbox.setSender("form", services::formSender(http, [&] { return session; }));

  const std::string key = outbox.keep("form", "http://pay/PaypalPayout.php", {{"A", "1"}});
  ASSERT_EQ(key.size(), 32u);
  ASSERT_EQ(http.posts.size(), 1u);
  EXPECT_NE(http.posts[0].storedAtSend.find(key), std::string::npos);  // written first
  EXPECT_EQ(header(http.posts[0], "Idempotency-Key"), key);
  EXPECT_EQ(header(http.posts[0], "Authorization"), "");  // no session yet: none sent
  outbox.resend();
  EXPECT_EQ(http.posts.size(), 1u);  // on its way already
  http.answer(0, false);
  EXPECT_TRUE(outbox.holds(key));

  session = "tok";
  outbox.resend();
  ASSERT_EQ(http.posts.size(), 2u);
  EXPECT_EQ(header(http.posts[1], "Idempotency-Key"), key);
  EXPECT_EQ(header(http.posts[1], "Authorization"), "Bearer tok");
  EXPECT_EQ(http.posts[1].fields, (platform::FormFields{{"A", "1"}}));
  // A new run forgets what was on its way; a late success still removes the request.
  outbox.forgetInFlight();
  outbox.resend();
  ASSERT_EQ(http.posts.size(), 3u);
  http.answer(1, true);
  EXPECT_FALSE(outbox.holds(key));
  EXPECT_FALSE(store.has(services::StoreOutbox::kStoreKey));
  http.answer(2, true);
  EXPECT_TRUE(outbox.kept().empty());
}

struct Warnings : platform::Log {
  std::vector<std::string> lines;
  void info(std::string_view) override {}
  void warning(std::string_view line) override { lines.emplace_back(line); }
};

// A request no sender would deliver is refused at once, loudly, and nothing is written; one an
// older build kept under a kind this build has no sender for stays kept, beside those that go.
TEST(StoreOutbox, RefusesAKindWithoutSenderAndKeepsAnOlderBuildsRequests) {
  sim::MemoryStore store;
  HeldHttp http(store);
  Warnings log;
  services::StoreOutbox outbox(store, &log);
  outbox.setSender("form", services::formSender(http, {}));
  EXPECT_EQ(outbox.keep("balance", "currency", {{"code", "CO"}}), "");
  EXPECT_EQ(outbox.hold("balance", "currency", {{"code", "CO"}}), "");
  EXPECT_FALSE(store.has(services::StoreOutbox::kStoreKey));
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_NE(log.lines[0].find("no sender for \"balance\""), std::string::npos);

  store.setText(services::StoreOutbox::kStoreKey,
                R"([{"key": "old1", "kind": "later", "target": "op", "fields": [["x", "y"]]}])");
  const std::string now = outbox.keep("form", "http://pay/x", {});
  outbox.resend();
  ASSERT_EQ(http.posts.size(), 1u);
  http.answer(0, true);
  ASSERT_EQ(outbox.kept().size(), 1u);
  EXPECT_EQ(outbox.kept()[0].key, "old1");
  EXPECT_EQ(outbox.kept()[0].fields, (platform::FormFields{{"x", "y"}}));
  // A damaged store value reads as no requests, not as a crash.
  store.setText(services::StoreOutbox::kStoreKey, "[{\"key\": 5}, \"junk\"");
  EXPECT_TRUE(outbox.kept().empty());
}

}  // namespace
}  // namespace hilo
