#include "sim/BackendVerbs.h"

#include <climits>

#include "engine/FieldTable.h"
#include "server/domain/secrets.h"
#include "sim/ExpectedValue.h"
#include "sim/SimApp.h"

namespace hilo::sim {

namespace {

LineResult usage(const char* form) {
  return std::string("malformed line: expected `") + form + "`";
}

std::optional<int> int32(const std::string& text) {
  auto n = engine::parseInteger(text);
  if (!n || *n < INT_MIN || *n > INT_MAX) return std::nullopt;
  return static_cast<int>(*n);
}

// The player an optional EMAIL names (the device account without one), created when asked.
LineResult findPlayer(SimApp& app, const std::string* email, bool create, std::string& id) {
  if (!email) {
    auto player = app.backend.deviceAccount(app.device.id, create);
    if (!player) return "the device has no account on the backend";
    id = *player;
    return std::nullopt;
  }
  if (auto player = app.backend.emailAccount(*email)) {
    id = *player;
    return std::nullopt;
  }
  if (!create) return "the backend has no account of " + *email;
  // Nobody knows this password: the account exists for its balances only.
  auto made = app.backend.createEmailAccount(*email, server::newToken());
  if (!made) return "cannot create the account of " + *email + ": " + made.error().message;
  id = *made;
  return std::nullopt;
}

LineResult opOf(const Words& w, std::size_t i, BackendOp& op) {
  auto parsed = parseBackendOp(w[i]);
  if (!parsed) return "unknown backend operation " + quote(w[i]);
  op = *parsed;
  return std::nullopt;
}

LineResult backendFail(SimApp& app, const Words& w) {
  if (w.size() != 3 && w.size() != 4) return usage("backend fail OP [N|always]");
  BackendOp op;
  if (auto e = opOf(w, 2, op)) return e;
  int count = 1;
  if (w.size() == 4) {
    auto n = int32(w[3]);
    if (w[3] == "always")
      count = BackendControl::kAlways;
    else if (n && *n >= 0)
      count = *n;
    else
      return usage("backend fail OP [N|always]");
  }
  app.backend.control.fail(op, count);
  return std::nullopt;
}

LineResult backendHold(SimApp& app, const Words& w, bool hold) {
  if (w.size() != 3) return usage(hold ? "backend hold OP" : "backend release OP");
  BackendOp op;
  if (auto e = opOf(w, 2, op)) return e;
  if (hold) {
    app.backend.control.hold(op);
    return std::nullopt;
  }
  for (auto& answer : app.backend.control.release(op))
    if (app.backend.post) app.backend.post(std::move(answer));
  return std::nullopt;
}

LineResult backendBalance(SimApp& app, const Words& w) {
  if (w.size() != 4 && w.size() != 5) return usage("backend balance CODE N [EMAIL]");
  auto n = int32(w[3]);
  if (!n) return usage("backend balance CODE N [EMAIL]");
  std::string player;
  if (auto e = findPlayer(app, w.size() == 5 ? &w[4] : nullptr, true, player)) return e;
  auto set = app.backend.setBalance(player, w[2], *n);
  if (!set) return "backend balance " + w[2] + ": " + set.error().message;
  return std::nullopt;
}

LineResult backendTime(SimApp& app, const Words& w) {
  double t = 0;
  if (w.size() != 3 || !parseDateTime(w[2], true, t))
    return usage("backend time YYYY-MM-DDTHH:MM:SSZ");
  app.clock.utc = t;
  return std::nullopt;
}

}  // namespace

LineResult backendCommand(SimApp& app, const Words& w) {
  const std::string what = w.size() > 1 ? w[1] : "";
  if (what == "time") return backendTime(app, w);
  if (what == "balance") return backendBalance(app, w);
  if (what == "account") {
    if (w.size() != 4) return usage("backend account EMAIL PASSWORD");
    auto made = app.backend.createEmailAccount(w[2], w[3]);
    if (!made) return "backend account " + w[2] + ": " + made.error().message;
    return std::nullopt;
  }
  if (what == "setting") {
    if (w.size() != 4) return usage("backend setting KEY VALUE");
    app.backend.setSetting(w[2], w[3]);
    return std::nullopt;
  }
  if (what == "fail") return backendFail(app, w);
  if (what == "hold" || what == "release") return backendHold(app, w, what == "hold");
  return usage("backend time|balance|account|setting|fail|hold|release ...");
}

LineResult httpCommand(SimApp& app, const Words& w) {
  const std::string what = w.size() > 1 ? w[1] : "";
  if (what == "probe") {
    if (w.size() < 3) return usage("http probe BYTES...");
    std::vector<std::size_t> sizes;
    for (std::size_t i = 2; i < w.size(); ++i) {
      auto n = engine::parseInteger(w[i]);
      if (!n || *n < 0) return usage("http probe BYTES...");
      sizes.push_back(static_cast<std::size_t>(*n));
    }
    app.http.setProbeSizes(std::move(sizes));
    return std::nullopt;
  }
  if (what == "geo" && w.size() == 3) {
    if (w[2] == "fail" && w.bare(2))
      app.http.geoBody.reset();
    else
      app.http.geoBody = w[2];
    return std::nullopt;
  }
  if (what == "post" && w.size() == 3 && (w[2] == "fail" || w[2] == "ok")) {
    app.http.postsFail = w[2] == "fail";
    return std::nullopt;
  }
  return usage("http probe BYTES...|geo BODY|fail|post fail|ok");
}

LineResult expectBackend(SimApp& app, const Words& w) {
  if (w.size() != 4 && w.size() != 5) return usage("expect backend CODE N [EMAIL]");
  std::string player;
  if (auto e = findPlayer(app, w.size() == 5 ? &w[4] : nullptr, false, player))
    return "backend " + w[2] + ": " + *e;
  auto balance = app.backend.balance(player, w[2]);
  if (!balance) return "backend " + w[2] + ": the account has no such currency";
  return compareValue(app, "backend " + w[2], std::to_string(*balance), w[3], !w.bare(3), false);
}

LineResult expectCalls(SimApp& app, const Words& w) {
  if (w.size() != 4) return usage("expect calls OP N");
  BackendOp op;
  if (auto e = opOf(w, 2, op)) return e;
  return compareValue(app, "calls " + w[2], std::to_string(app.backend.control.calls(op)), w[3],
                      !w.bare(3), false);
}

LineResult expectLast(SimApp& app, const Words& w) {
  if (w.size() < 3) return usage("expect last OP ARG...");
  BackendOp op;
  if (auto e = opOf(w, 2, op)) return e;
  const auto& last = app.backend.control.last(op);
  if (!last) return "last " + w[2] + ": it has not been called";
  const std::size_t expected = w.size() - 3;
  if (last->size() != expected)
    return "last " + w[2] + ": expected " + std::to_string(expected) + " arguments, it had " +
           std::to_string(last->size());
  for (std::size_t i = 0; i < expected; ++i)
    if (auto e = compareValue(app, "last " + w[2] + " argument " + std::to_string(i + 1),
                              (*last)[i], w[3 + i], !w.bare(3 + i), false))
      return e;
  return std::nullopt;
}

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Empty when the post went to PATH with every FIELD=VALUE of the line.
LineResult postMatches(SimApp& app, const SimHttp::Post& post, const Words& w) {
  if (!endsWith(post.url, w[2])) return "it went to " + post.url;
  for (std::size_t i = 3; i < w.size(); ++i) {
    const auto eq = w[i].find('=');
    const std::string name = w[i].substr(0, eq);
    const std::string* found = nullptr;
    for (const auto& [field, value] : post.fields)
      if (field == name) found = &value;
    if (!found) return "it has no field " + name;
    if (auto e = compareValue(app, "field " + name, *found, w[i].substr(eq + 1), !w.bare(i), true))
      return e;
  }
  return std::nullopt;
}

}  // namespace

LineResult expectPosted(SimApp& app, const Words& w, std::size_t& cursor) {
  if (w.size() < 3) return usage("expect posted PATH FIELD=VALUE...");
  for (std::size_t i = 3; i < w.size(); ++i)
    if (w[i].find('=') == std::string::npos) return usage("expect posted PATH FIELD=VALUE...");
  const auto& posts = app.http.posts();
  std::string nearest;
  for (std::size_t i = cursor; i < posts.size(); ++i) {
    auto miss = postMatches(app, posts[i], w);
    if (!miss) {
      cursor = i + 1;
      return std::nullopt;
    }
    if (nearest.empty()) nearest = *miss;
  }
  if (nearest.empty()) return "expected a post to " + w[2] + ", none was made";
  return "expected a post to " + w[2] + " with those fields; the next post differs: " + nearest;
}

LineResult expectNoPosted(SimApp& app, std::size_t cursor) {
  const auto& posts = app.http.posts();
  if (cursor >= posts.size()) return std::nullopt;
  return "expected no post, found one to " + posts[cursor].url;
}

}  // namespace hilo::sim
