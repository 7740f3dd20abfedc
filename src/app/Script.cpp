/*
 * Turns script text into steps: each line's first word picks an entry in the step table, whose
 * reader fills the step. Parsing stops at the first bad line, with the steps before it already in
 * `steps`.
 */
#include "app/Script.h"

#include <algorithm>
#include <sstream>

namespace hilo::app {

bool parseScript(const std::string& text, std::vector<Step>& steps, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  const auto table = scriptSteps();
  while (std::getline(in, line)) {
    ++number;
    std::istringstream words(line);
    std::string word;
    if (!(words >> word) || word[0] == '#') continue;
    StepLine read;
    for (std::string w; words >> w;) read.words.push_back(w);
    const auto from = line.find(word) + word.size();
    // Drops one separator and keeps later spacing, which `words` loses: "type a  b" gives from = 4
    // and rest "a  b".
    read.rest = from < line.size() ? line.substr(from + 1) : std::string();
    const auto verb =
        std::find_if(table.begin(), table.end(), [&](const StepVerb& v) { return v.word == word; });
    const auto fail = [&](const std::string& why) {
      error = "script line " + std::to_string(number) + ": " + why;
      return false;
    };
    if (verb == table.end()) return fail("unknown step " + word);
    Step s;
    s.verb = &*verb;
    s.line = number;
    if (!verb->read(s, read)) return fail("usage: " + std::string(verb->usage));
    steps.push_back(std::move(s));
  }
  return true;
}

}  // namespace hilo::app
