/*
 * Turns an expectation into a pass or a failure message by trying one reading after another.
 * compareValue works on its own copy of the expected text: resolvePlayers first rewrites the
 * player marks in it through the backend, then the presence, range, exact and numeric tests
 * follow. The first test that applies settles the result, and failure messages show the text after
 * substitution.
 */
#include "sim/ExpectedValue.h"

#include <algorithm>
#include <cmath>

#include "engine/FieldTable.h"
#include "sim/SimApp.h"

namespace hilo::sim {

namespace {

// Splits at the first "..", so "1..6" yields 1 and 6. The outputs are written only when both
// halves parse, so a caller may read lo and hi only after true.
bool isRange(const std::string& v, long long& lo, long long& hi) {
  const auto dots = v.find("..");
  if (dots == std::string::npos) return false;
  auto a = engine::parseInteger(std::string_view(v).substr(0, dots));
  auto b = engine::parseInteger(std::string_view(v).substr(dots + 2));
  if (!a || !b) return false;
  lo = *a;
  hi = *b;
  return true;
}

}  // namespace

std::string quote(const std::string& s) {
  return "\"" + s + "\"";
}

std::optional<std::string> resolvePlayers(SimApp& app, std::string& word) {
  static const std::string kMark = "@player";
  for (auto at = word.find(kMark); at != std::string::npos; at = word.find(kMark, at)) {
    const auto end = at + kMark.size();
    std::string id;
    if (end < word.size() && word[end] == ':') {
      const std::string email = word.substr(end + 1);
      auto player = app.backend.emailAccount(email);
      if (!player) return "@player:" + email + ": the backend has no account of that e-mail";
      id = *player;
      word.replace(at, std::string::npos, id);
    } else {
      // Passing false keeps a mere comparison from creating the account it asks about.
      auto player = app.backend.deviceAccount(app.device.id, false);
      if (!player) return std::string("@player: the device has no account on the backend yet");
      id = *player;
      word.replace(at, kMark.size(), id);
    }
    // Continues after the inserted id, so text that came from an id is never searched for marks
    // again.
    at += id.size();
  }
  return std::nullopt;
}

std::optional<std::string> compareValue(SimApp& app, const std::string& what,
                                        const std::string& found, std::string expected, bool quoted,
                                        bool allowPresent) {
  const bool bare = !quoted;
  if (bare)
    if (auto error = resolvePlayers(app, expected)) return what + ": " + *error;
  if (bare && allowPresent && expected == "present") {
    if (!found.empty()) return std::nullopt;
    return what + ": expected a non-empty text, found nothing";
  }
  long long lo, hi;
  if (bare && isRange(expected, lo, hi)) {
    auto n = engine::parseInteger(found);
    // Both ends belong to the range. With lo above hi no number can match.
    if (n && *n >= lo && *n <= hi) return std::nullopt;
    return what + ": expected " + expected + ", found " + quote(found);
  }
  if (found == expected) return std::nullopt;
  auto a = engine::parseNumber(found);
  auto b = engine::parseNumber(expected);
  // The tolerance is relative for large numbers and absolute below 1: an expected 2000000 accepts
  // a difference of 2, an expected 0.5 one of 0.000001.
  if (bare && a && b && std::fabs(*a - *b) <= 1e-6 * std::max(1.0, std::fabs(*b)))
    return std::nullopt;
  return what + ": expected " + quote(expected) + ", found " + quote(found);
}

}  // namespace hilo::sim
