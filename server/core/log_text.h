// Values of outside origin (a driver's error text, an exception's message) in a key=value log
// line: quoted and escaped, so each event stays one line an operator's tools can split.
#pragma once

#include <string>
#include <string_view>

namespace hilo::server {

// `"text"` with \ and " escaped and every control byte written as \n, \r, \t or \xHH.
std::string logQuoted(std::string_view text);
// Control bytes escaped as above, nothing quoted: the last guard on a whole line.
void appendEscapedControls(std::string_view text, std::string& out);

}  // namespace hilo::server
