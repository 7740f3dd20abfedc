/*
 * Splits text at line breaks into paragraphs, then fills lines word by word, measuring each
 * candidate line in the given font.
 */
#include "app/TextLayout.h"

namespace hilo::app {

namespace {

void wrapParagraph(ImFont* font, float size, std::string_view text, float width,
                   std::vector<std::string>& lines) {
  std::string line;
  std::size_t at = 0;
  // The <= lets an empty paragraph through once, so it still yields its one empty line.
  while (at <= text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string word(text.substr(at, end - at));
    const std::string candidate = line.empty() ? word : line + " " + word;
    // A word wider than the limit stays whole on a line of its own.
    if (!line.empty() && font->CalcTextSizeA(size, 1e9f, 0, candidate.c_str()).x > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = candidate;
    }
    at = end + 1;
  }
  lines.push_back(line);
}

}  // namespace

std::vector<std::string> wrap(ImFont* font, float size, std::string_view text, float width) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  std::size_t at = 0;
  // Text ending in a line break gets a last empty line: "a\n" gives "a" and "".
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    wrapParagraph(font, size, text.substr(at, end - at), width, lines);
    at = end + 1;
  }
  return lines;
}

}  // namespace hilo::app
