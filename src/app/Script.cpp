#include "app/Script.h"

#include <sstream>

#include "engine/FieldTable.h"

namespace hilo::app {

namespace {

// A wait's bound: `word` in seconds, above zero, or `otherwise` when the step gives none.
bool bound(const std::string& word, double otherwise, double& seconds) {
  if (word.empty()) {
    seconds = otherwise;
    return true;
  }
  const auto v = engine::parseNumber(word);
  if (!v || *v <= 0) return false;
  seconds = *v;
  return true;
}

}  // namespace

bool parseScript(const std::string& text, std::vector<Step>& steps, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream words(line);
    std::string verb;
    if (!(words >> verb) || verb[0] == '#') continue;
    Step s;
    s.line = number;
    std::string arg, extra;
    words >> arg >> extra;
    auto fail = [&](const std::string& why) {
      error = "script line " + std::to_string(number) + ": " + why;
      return false;
    };
    if (verb == "wait") {
      const auto v = engine::parseNumber(arg);
      if (!v || *v < 0) return fail("wait needs seconds");
      s.kind = Step::Kind::Wait;
      s.seconds = *v;
    } else if (verb == "waitfor") {
      if (arg.empty()) return fail("waitfor needs an object name");
      s.kind = Step::Kind::WaitFor;
      s.arg = arg;
      if (!bound(extra, 10, s.seconds)) return fail("waitfor timeout must be seconds");
    } else if (verb == "waittext") {
      std::string limit;
      words >> limit;
      if (arg.empty() || extra.empty()) return fail("waittext needs an object name and a text");
      s.kind = Step::Kind::WaitText;
      s.arg = arg;
      s.text = extra;
      if (!bound(limit, 10, s.seconds)) return fail("waittext timeout must be seconds");
    } else if (verb == "settle") {
      s.kind = Step::Kind::Settle;
      if (!bound(arg, 30, s.seconds)) return fail("settle timeout must be seconds");
    } else if (verb == "click" || verb == "clickif") {
      if (arg.empty()) return fail(verb + " needs an object name");
      s.kind = Step::Kind::Click;
      s.arg = arg;
      s.optional = verb == "clickif";
    } else if (verb == "scroll") {
      const auto v = engine::parseNumber(extra);
      if (arg.empty() || !v) return fail("scroll needs an object name and notches");
      s.kind = Step::Kind::Scroll;
      s.arg = arg;
      s.notches = *v;
    } else if (verb == "away") {
      const auto v = engine::parseNumber(arg);
      if (!v || *v < 0) return fail("away needs seconds");
      s.kind = Step::Kind::Away;
      s.seconds = *v;
    } else if (verb == "type" || verb == "paste") {
      const auto from = line.find(verb) + verb.size();
      s.kind = verb == "type" ? Step::Kind::Type : Step::Kind::Paste;
      s.arg = from < line.size() ? line.substr(from + 1) : std::string();
      if (s.arg.empty()) return fail(verb + " needs a text");
    } else if (verb == "key") {
      if (arg != "escape" && arg != "space" && arg != "tab" && arg != "backspace")
        return fail("keys are escape, space, tab and backspace");
      s.kind = Step::Kind::Key;
      s.arg = arg;
    } else if (verb == "screenshot") {
      if (arg.empty()) return fail("screenshot needs a file");
      s.kind = Step::Kind::Screenshot;
      s.arg = arg;
    } else if (verb == "quit") {
      s.kind = Step::Kind::Quit;
    } else {
      return fail("unknown step " + verb);
    }
    steps.push_back(std::move(s));
  }
  return true;
}

}  // namespace hilo::app
