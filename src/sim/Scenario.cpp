/*
 * Turns scenario text into cases in two steps: parseScenario cuts the text at newlines and numbers
 * the lines from 1, and splitLine cuts one line into words. A bad line does not stop the parsing:
 * its message is kept in Line::error within its case, and the case fails when the run reaches that
 * line.
 */
#include "sim/Scenario.h"

namespace hilo::sim {

bool splitLine(std::string_view line, std::vector<Word>& words, std::string& error) {
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') break;  // a comment outside quotes runs to the end of the line
    Word w;
    if (c == '"') {
      w.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char q = line[i++];
        if (q == '"') {
          closed = true;
          break;
        }
        if (q != '\\') {
          w.text += q;
          continue;
        }
        // A backslash as the last character leaves the quote open, so it is reported as
        // unterminated.
        if (i >= line.size()) break;
        const char e = line[i++];
        if (e == '"' || e == '\\') {
          w.text += e;
        } else if (e == 'n') {
          w.text += '\n';
        } else {
          error = std::string("unknown escape \\") + e;
          return false;
        }
      }
      if (!closed) {
        error = "unterminated quote";
        return false;
      }
      // Without this check, "a"b would pass as two words.
      if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
        error = "a quoted word must be followed by a blank";
        return false;
      }
    } else {
      // A # inside a bare word is kept, so a#b is one word; it opens a comment only where a word
      // could start.
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
        if (line[i] == '"') {
          error = "a quote inside a word";
          return false;
        }
        w.text += line[i++];
      }
    }
    words.push_back(std::move(w));
  }
  return true;
}

std::vector<Case> parseScenario(std::string_view text, const std::string& fileName) {
  std::vector<Case> cases;
  int number = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = text.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    Line line;
    line.number = number;
    // Drops the words split before the error, so a broken case line cannot open a case; it becomes
    // a failing line of the case above it.
    if (!splitLine(raw, line.words, line.error)) line.words.clear();
    if (line.words.empty() && line.error.empty()) {
      if (end == text.size()) break;
      continue;
    }
    // A header with the wrong number of words still opens a case, holding the error as its first
    // line. The lines below it then do not run as part of the case before.
    if (!line.words.empty() && line.words[0].text == "case" && !line.words[0].quoted) {
      Case c;
      c.line = number;
      if (line.words.size() == 2)
        c.name = line.words[1].text;
      else
        c.lines.push_back({number, {}, "case takes one name (quote a name with blanks)"});
      cases.push_back(std::move(c));
    } else {
      if (cases.empty()) cases.push_back({fileName, number, {}});
      cases.back().lines.push_back(std::move(line));
    }
    if (end == text.size()) break;
  }
  return cases;
}

}  // namespace hilo::sim
