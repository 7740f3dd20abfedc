// The scenario verbs as tables: each entry maps a line's leading words to its usage, the number of
// words it takes and its handler. The runner matches the longest leading words; a malformed line
// fails with the entry's usage, written once, in the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hilo::sim {

class SimApp;

struct Words {
  const std::vector<std::string>& text;
  const std::vector<bool>& quoted;
  std::size_t size() const { return text.size(); }
  const std::string& operator[](std::size_t i) const { return text[i]; }
  bool bare(std::size_t i) const { return !quoted[i]; }
};

// Empty when the line passed, else the failure message.
using LineResult = std::optional<std::string>;

struct Verb;

// What a handler may use while it runs one line.
struct VerbCall {
  SimApp& app;
  const Words& w;
  // Matched events so far, by event kind: `expect toast`, `expect posted`, ...
  std::map<std::string, std::size_t>& cursors;
  int line = 0;
  const Verb* verb = nullptr;

  // The failure of a line that does not fit the verb's usage.
  LineResult malformed() const;
};

using VerbHandler = LineResult (*)(VerbCall&);

inline constexpr std::size_t kAnyWords = SIZE_MAX;

struct Verb {
  std::string_view key;    // the leading words, "backend fail"
  std::string_view usage;  // the whole line's form, "backend fail OP [N|always]"
  std::size_t minWords;    // of the whole line, the key included
  std::size_t maxWords;    // kAnyWords: no limit
  VerbHandler run;
};

LineResult malformedLine(std::string_view usage);

// Runs a line by the entry of `table` whose key is the longest run of its leading words. A line
// that matches no entry fails: as an unknown command when no key starts with its first word, else
// with the forms that its leading words could take.
LineResult runVerb(std::span<const Verb> table, VerbCall& call);

// The tables of each group of verbs.
std::span<const Verb> setupVerbs();
std::span<const Verb> actingVerbs();
std::span<const Verb> expectVerbs();
std::span<const Verb> backendVerbs();
std::span<const Verb> adVerbs();
std::span<const Verb> credentialVerbs();

}  // namespace hilo::sim
