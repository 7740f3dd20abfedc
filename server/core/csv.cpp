/*
 * Writes cells and rows of CSV text, each cell passing through the formula guard and the quoting
 * on its way into the row.
 */
#include "server/core/csv.h"

namespace hilo::server {

std::string csvCell(std::string_view value) {
  std::string text(value);
  const auto first = text.find_first_not_of(" \t\r\n\v\f");
  const bool formula = first != std::string::npos &&
                       std::string_view("=+-@").find(text[first]) != std::string_view::npos;
  if (formula || (!text.empty() && (text.front() == '\t' || text.front() == '\r')))
    text.insert(text.begin(), '\'');
  // Checked after the apostrophe went in, so that it lands inside the quotes: =1,2 becomes
  // "'=1,2".
  if (text.find_first_of(",;\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

void appendCsvRow(std::string& out, const std::vector<std::string>& cells) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += ',';
    out += csvCell(cells[i]);
  }
  out += "\r\n";
}

}  // namespace hilo::server
