// Checks of outside text: UTF-8, e-mail addresses, player ids.
#pragma once

#include <string>
#include <string_view>

namespace hilo::server {

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF, and no NUL, which
// PostgreSQL cannot store and C strings cut at.
bool isValidUtf8(std::string_view text);

// E-mail addresses are kept lower-cased (ASCII letters only; the rest is kept as sent).
std::string normaliseEmail(std::string_view email);

// Printable ASCII only, one '@' with text on both sides, a dotted domain without empty
// labels, at most 254 bytes.
bool isPlausibleEmail(std::string_view email);

// 16 upper-case hex digits.
bool isPlayerId(std::string_view id);

// Counts code points of valid UTF-8 text.
std::size_t codePoints(std::string_view text);

}  // namespace hilo::server
