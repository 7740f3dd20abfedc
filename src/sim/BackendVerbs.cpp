/*
 * Carries out the scenario lines that steer the simulated backend, HTTP layer and clock, and those
 * that check what the app sent them. The table ties the opening words of a line to a handler,
 * which reads its arguments by position from the VerbCall and either changes simulator state or
 * compares it with the line. Paired verbs such as `hold` and `release` share a handler that looks
 * at word 1 again. The two checks on posts share a cursor under the key "posted", so their outcome
 * depends on the order of the lines.
 */
#include "sim/BackendVerbs.h"

#include <climits>
#include <map>

#include "engine/FieldTable.h"
#include "server/domain/secrets.h"
#include "sim/ExpectedValue.h"
#include "sim/SimApp.h"

namespace hilo::sim {

namespace {

constexpr std::string_view kPostedUsage = "expect posted PATH FIELD=VALUE...";

// Gives nothing both for text that is not an integer and for one outside int's range, so callers
// need a single test before using the value.
std::optional<int> int32(const std::string& text) {
  auto n = engine::parseInteger(text);
  if (!n || *n < INT_MIN || *n > INT_MAX) return std::nullopt;
  return static_cast<int>(*n);
}

// The player an optional EMAIL names (the device account without one), created when asked.
LineResult findPlayer(SimApp& app, const std::string* email, bool create, std::string& id) {
  // A null email selects the device account. Here `create` is passed on to the backend, whereas
  // for an email account this function does the creating itself, further down.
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
  // Checks pass `create` as false, so looking at a balance does not bring an account into being.
  if (!create) return "the backend has no account of " + *email;
  // Nobody knows this password: the account exists for its balances only.
  auto made = app.backend.createEmailAccount(*email, server::newToken());
  if (!made) return "cannot create the account of " + *email + ": " + made.error().message;
  id = *made;
  return std::nullopt;
}

// `op` is written only on success; callers return the error before they read it.
LineResult opOf(const Words& w, std::size_t i, BackendOp& op) {
  auto parsed = parseBackendOp(w[i]);
  if (!parsed) return "unknown backend operation " + quote(w[i]);
  op = *parsed;
  return std::nullopt;
}

// `fail` and `unreachable`: OP [N|always], one call when no count is given.
LineResult backendFault(VerbCall& c) {
  BackendOp op;
  if (auto e = opOf(c.w, 2, op)) return e;
  int count = 1;
  if (c.w.size() == 4) {
    auto n = int32(c.w[3]);
    // The word `always` is the one way to ask for kAlways. A typed -1 has the same value but fails
    // the `*n >= 0` test and is malformed, while 0 is accepted and clears the fault.
    if (c.w[3] == "always")
      count = BackendControl::kAlways;
    else if (n && *n >= 0)
      count = *n;
    else
      return c.malformed();
  }
  if (c.w[1] == "fail")
    c.app.backend.control.fail(op, count);
  else
    c.app.backend.control.unreachable(op, count);
  return std::nullopt;
}

LineResult backendHold(VerbCall& c) {
  BackendOp op;
  if (auto e = opOf(c.w, 2, op)) return e;
  auto& backend = c.app.backend;
  if (c.w[1] == "hold") {
    backend.control.hold(op);
    return std::nullopt;
  }
  // `release` has already ended the hold and emptied the queue, so this loop owns the answers and
  // posts them oldest first. Without a `post` function they are discarded.
  for (auto& answer : backend.control.release(op))
    if (backend.post) backend.post(std::move(answer));
  return std::nullopt;
}

LineResult backendBalance(VerbCall& c) {
  // The number is parsed before the player is looked up, because findPlayer may create an account:
  // a malformed line must not leave one behind.
  auto n = int32(c.w[3]);
  if (!n) return c.malformed();
  std::string player;
  if (auto e = findPlayer(c.app, c.w.size() == 5 ? &c.w[4] : nullptr, true, player)) return e;
  auto set = c.app.backend.setBalance(player, c.w[2], *n);
  if (!set) return "backend balance " + c.w[2] + ": " + set.error().message;
  return std::nullopt;
}

LineResult backendTime(VerbCall& c) {
  double t = 0;
  // The time is parsed into a local, so the simulated clock keeps its value when the text is
  // malformed.
  if (!parseDateTime(c.w[2], true, t)) return c.malformed();
  c.app.clock.utc = t;
  return std::nullopt;
}

LineResult backendAccount(VerbCall& c) {
  auto made = c.app.backend.createEmailAccount(c.w[2], c.w[3]);
  if (!made) return "backend account " + c.w[2] + ": " + made.error().message;
  return std::nullopt;
}

LineResult backendSetting(VerbCall& c) {
  c.app.backend.setSetting(c.w[2], c.w[3]);
  return std::nullopt;
}

LineResult backendRules(VerbCall& c) {
  // The word must be bare, so a quoted "on" is malformed here.
  if (!c.w.bare(2) || (c.w[2] != "on" && c.w[2] != "off")) return c.malformed();
  c.app.backend.setEarningRules(c.w[2] == "on");
  return std::nullopt;
}

LineResult httpProbe(VerbCall& c) {
  std::vector<std::size_t> sizes;
  for (std::size_t i = 2; i < c.w.size(); ++i) {
    auto n = engine::parseInteger(c.w[i]);
    // One bad size rejects the whole line; the probe sizes are replaced only after every word has
    // been parsed.
    if (!n || *n < 0) return c.malformed();
    sizes.push_back(static_cast<std::size_t>(*n));
  }
  c.app.http.setProbeSizes(std::move(sizes));
  return std::nullopt;
}

LineResult httpGeo(VerbCall& c) {
  // Only the bare word `fail` clears the body. A quoted "fail" is stored as the body itself.
  if (c.w[2] == "fail" && c.w.bare(2))
    c.app.http.geoBody.reset();
  else
    c.app.http.geoBody = c.w[2];
  return std::nullopt;
}

LineResult httpPost(VerbCall& c) {
  if (c.w[2] != "fail" && c.w[2] != "ok") return c.malformed();
  c.app.http.postsFail = c.w[2] == "fail";
  return std::nullopt;
}

LineResult expectBackend(VerbCall& c) {
  std::string player;
  if (auto e = findPlayer(c.app, c.w.size() == 5 ? &c.w[4] : nullptr, false, player))
    return "backend " + c.w[2] + ": " + *e;
  auto balance = c.app.backend.balance(player, c.w[2]);
  if (!balance) return "backend " + c.w[2] + ": the account has no such currency";
  return compareValue(c.app, "backend " + c.w[2], std::to_string(*balance), c.w[3], !c.w.bare(3),
                      false);
}

LineResult expectCalls(VerbCall& c) {
  BackendOp op;
  if (auto e = opOf(c.w, 2, op)) return e;
  return compareValue(c.app, "calls " + c.w[2], std::to_string(c.app.backend.control.calls(op)),
                      c.w[3], !c.w.bare(3), false);
}

// The arguments start at word 3. `expect last addCurrency GO 5` has 5 words, so it expects 2
// arguments and compares them with words 3 and 4; with no words after the operation it expects a
// call without arguments.
LineResult expectLast(VerbCall& c) {
  const Words& w = c.w;
  BackendOp op;
  if (auto e = opOf(w, 2, op)) return e;
  const auto& last = c.app.backend.control.last(op);
  if (!last) return "last " + w[2] + ": it has not been called";
  const std::size_t expected = w.size() - 3;
  // The counts must agree before the loop, which indexes the recorded arguments by the number of
  // words on the line.
  if (last->size() != expected)
    return "last " + w[2] + ": expected " + std::to_string(expected) + " arguments, it had " +
           std::to_string(last->size());
  for (std::size_t i = 0; i < expected; ++i)
    if (auto e = compareValue(c.app, "last " + w[2] + " argument " + std::to_string(i + 1),
                              (*last)[i], w[3 + i], !w.bare(3 + i), false))
      return e;
  return std::nullopt;
}

LineResult posted(VerbCall& c) {
  return expectPosted(c.app, c.w, c.cursors["posted"]);
}

LineResult noPosted(VerbCall& c) {
  return expectNoPosted(c.app, c.cursors["posted"]);
}

constexpr Verb kVerbs[] = {
    {"backend time", "backend time YYYY-MM-DDTHH:MM:SSZ", 3, 3, backendTime},
    {"backend balance", "backend balance CODE N [EMAIL]", 4, 5, backendBalance},
    {"backend account", "backend account EMAIL PASSWORD", 4, 4, backendAccount},
    {"backend setting", "backend setting KEY VALUE", 4, 4, backendSetting},
    {"backend rules", "backend rules on|off", 3, 3, backendRules},
    {"backend fail", "backend fail OP [N|always]", 3, 4, backendFault},
    {"backend unreachable", "backend unreachable OP [N|always]", 3, 4, backendFault},
    {"backend hold", "backend hold OP", 3, 3, backendHold},
    {"backend release", "backend release OP", 3, 3, backendHold},
    {"http probe", "http probe BYTES...", 3, kAnyWords, httpProbe},
    {"http geo", "http geo BODY|fail", 3, 3, httpGeo},
    {"http post", "http post fail|ok", 3, 3, httpPost},
    {"expect backend", "expect backend CODE N [EMAIL]", 4, 5, expectBackend},
    {"expect calls", "expect calls OP N", 4, 4, expectCalls},
    {"expect last", "expect last OP ARG...", 3, kAnyWords, expectLast},
    {"expect posted", kPostedUsage, 3, kAnyWords, posted},
    {"expect no posted", "expect no posted", 3, 3, noPosted},
};

}  // namespace

std::span<const Verb> backendVerbs() {
  return kVerbs;
}

// The cursor map lives for this one line, so a post check run through here starts at the first
// post and its match is not remembered for the next call.
LineResult backendCommand(SimApp& app, const Words& w) {
  std::map<std::string, std::size_t> cursors;
  VerbCall call{app, w, cursors};
  return runVerb(backendVerbs(), call);
}

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Empty when the post went to PATH with every FIELD=VALUE of the line.
LineResult postMatches(SimApp& app, const SimHttp::Post& post, const Words& w) {
  // Only the end of the URL is compared, so the line can leave out the host.
  if (!endsWith(post.url, w[2])) return "it went to " + post.url;
  for (std::size_t i = 3; i < w.size(); ++i) {
    // Splits at the first '=', so `note=a=b` is field `note` with value `a=b`. expectPosted has
    // already made sure that there is one.
    const auto eq = w[i].find('=');
    const std::string name = w[i].substr(0, eq);
    const std::string* found = nullptr;
    // The loop does not stop at a match, so if a name occurs more than once the last value counts.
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
  if (w.size() < 3) return malformedLine(kPostedUsage);
  // All fields are checked before the search, so a malformed line is reported as such even when no
  // post was made.
  for (std::size_t i = 3; i < w.size(); ++i)
    if (w[i].find('=') == std::string::npos) return malformedLine(kPostedUsage);
  const auto& posts = app.http.posts();
  std::string nearest;
  // The search may pass over posts that differ. With the cursor at 0 and a match at index 2, the
  // cursor becomes 3 and posts 0 and 1 can no longer be matched. If nothing matches, the cursor
  // stays where it was.
  for (std::size_t i = cursor; i < posts.size(); ++i) {
    auto miss = postMatches(app, posts[i], w);
    if (!miss) {
      cursor = i + 1;
      return std::nullopt;
    }
    // Keeps the reason for the first post that differs, which is the one the failure message calls
    // the next post.
    if (nearest.empty()) nearest = *miss;
  }
  if (nearest.empty()) return "expected a post to " + w[2] + ", none was made";
  return "expected a post to " + w[2] + " with those fields; the next post differs: " + nearest;
}

LineResult expectNoPosted(SimApp& app, std::size_t cursor) {
  const auto& posts = app.http.posts();
  // A single post at or after the cursor is enough to fail. Posts that an earlier match passed
  // over lie before the cursor and are not reported.
  if (cursor >= posts.size()) return std::nullopt;
  return "expected no post, found one to " + posts[cursor].url;
}

}  // namespace hilo::sim
