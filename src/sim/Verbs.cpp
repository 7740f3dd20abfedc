/*
 * Finds the table entry for a scenario line and runs its handler. Keys are compared word by word,
 * in full to select an entry and in part to suggest what could have followed. A line reaches its
 * handler only after its word count fits the entry's limits; otherwise the result is a failure
 * message.
 */
#include "sim/Verbs.h"

#include <algorithm>
#include <set>

#include "sim/ExpectedValue.h"

namespace hilo::sim {

namespace {

// How many leading words of the line `key` spells out; 0 when it does not.
std::size_t matchedWords(std::string_view key, const Words& w) {
  // All or nothing: "backend fail" gives 2 for the line "backend fail login" but 0 for "backend
  // time".
  std::size_t n = 0;
  while (!key.empty()) {
    const auto space = key.find(' ');
    const std::string_view word = key.substr(0, space);
    if (n >= w.size() || w[n] != word) return 0;
    ++n;
    key = space == std::string_view::npos ? std::string_view() : key.substr(space + 1);
  }
  return n;
}

// Gives an empty view past the key's last word, which sharedWords relies on to stop.
std::string_view wordAt(std::string_view key, std::size_t index) {
  for (std::size_t i = 0; i < index; ++i) {
    const auto space = key.find(' ');
    if (space == std::string_view::npos) return {};
    key = key.substr(space + 1);
  }
  return key.substr(0, key.find(' '));
}

// How many leading words of `key` equal the line's, whether or not the key goes on.
std::size_t sharedWords(std::string_view key, const Words& w) {
  std::size_t n = 0;
  while (n < w.size() && !wordAt(key, n).empty() && wordAt(key, n) == w[n]) ++n;
  return n;
}

// The line's leading words that some key shares and the words that could follow them:
// `backend time|balance|... ...`.
std::string choices(std::span<const Verb> table, const Words& w) {
  // With keys "backend time" and "backend balance", the line "backend foo" shares one word and
  // gives "backend time|balance ...". Alternatives keep table order, and the set drops repeats.
  std::size_t shared = 0;
  for (const auto& v : table) shared = std::max(shared, sharedWords(v.key, w));
  std::string form;
  for (std::size_t i = 0; i < shared; ++i) form += w[i] + " ";
  std::set<std::string_view> seen;
  std::string alternatives;
  for (const auto& v : table) {
    if (sharedWords(v.key, w) < shared) continue;
    const auto word = wordAt(v.key, shared);
    if (!word.empty() && seen.insert(word).second)
      alternatives += (alternatives.empty() ? "" : "|") + std::string(word);
  }
  return form + alternatives + " ...";
}

}  // namespace

LineResult malformedLine(std::string_view usage) {
  return "malformed line: expected `" + std::string(usage) + "`";
}

LineResult VerbCall::malformed() const {
  return malformedLine(verb ? verb->usage : std::string_view("a command"));
}

LineResult runVerb(std::span<const Verb> table, VerbCall& call) {
  const Verb* best = nullptr;
  std::size_t bestWords = 0;
  bool firstWordKnown = false;
  for (const auto& v : table) {
    if (call.w.size() > 0 && wordAt(v.key, 0) == call.w[0]) firstWordKnown = true;
    const std::size_t n = matchedWords(v.key, call.w);
    // Strictly greater, so of two equally long matches the earlier entry wins.
    if (n > bestWords) {
      best = &v;
      bestWords = n;
    }
  }
  if (!best) {
    if (!firstWordKnown) return "unknown command " + quote(call.w.size() ? call.w[0] : "");
    return malformedLine(choices(table, call.w));
  }
  // Set before the word count check, because malformed() takes its usage text from `verb`.
  call.verb = best;
  if (call.w.size() < best->minWords || call.w.size() > best->maxWords) return call.malformed();
  return best->run(call);
}

}  // namespace hilo::sim
