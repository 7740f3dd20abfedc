// CSV for the operator's spreadsheets: one cell's text, and a row of them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hilo::server {

// One cell (RFC 4180). Quoted when it holds a comma, a semicolon (the separator of many
// locales), a quote or a line break, quotes doubled. A cell a spreadsheet would run as a
// formula gets a leading apostrophe: one starting with a tab or CR, or whose first character
// past leading whitespace is = + - @, since the values come from players.
std::string csvCell(std::string_view value);

// The cells joined by commas, ended by CRLF, appended to `out`.
void appendCsvRow(std::string& out, const std::vector<std::string>& cells);

}  // namespace hilo::server
