/*
 * Checks and normalises outside text byte by byte, without locale and without shared state. The
 * functions don't call one another: codePoints relies on its input being valid UTF-8, and
 * isPlausibleEmail does not lower-case what it checks.
 */
#include "server/domain/validation.h"

#include <cstdint>

namespace hilo::server {

bool isValidUtf8(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c == 0) return false;
      ++i;
      continue;
    }
    // len is the sequence's length, cp the code point built so far and min the smallest value that
    // needs this length. The bytes C3 A9 start with cp 3 and end with (3 << 6) | 0x29, which is
    // 0xE9.
    std::size_t len = 0;
    std::uint32_t cp = 0;
    std::uint32_t min = 0;
    if ((c & 0xE0) == 0xC0) {
      len = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, cp = c & 0x07, min = 0x10000;
    } else {
      return false;
    }
    // Must come before the loop, which would otherwise read past the end of a cut-off sequence.
    if (i + len > n) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // The min test catches overlong forms: C0 80 decodes to 0, below 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

std::string normaliseEmail(std::string_view email) {
  std::string out(email);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool isPlausibleEmail(std::string_view email) {
  if (email.size() > 254) return false;
  // Printable ASCII only: look-alike letters, zero-width and control characters never pass.
  for (char c : email)
    if (c <= ' ' || c > '~') return false;
  const auto at = email.find('@');
  if (at == std::string_view::npos || at == 0 || email.find('@', at + 1) != std::string_view::npos)
    return false;
  const std::string_view domain = email.substr(at + 1);
  // An empty domain fails here too, so front() and back() below always have a character.
  if (domain.find('.') == std::string_view::npos) return false;
  // Every label of the domain non-empty: no leading, trailing or doubled dot.
  if (domain.front() == '.' || domain.back() == '.' || domain.find("..") != std::string_view::npos)
    return false;
  return true;
}

bool isPlayerId(std::string_view id) {
  if (id.size() != 16) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

std::size_t codePoints(std::string_view text) {
  std::size_t count = 0;
  // Continuation bytes have the form 10xxxxxx and are skipped, so each code point counts once, at
  // its first byte.
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

}  // namespace hilo::server
