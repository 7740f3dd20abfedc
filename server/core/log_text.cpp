/*
 * Escapes text byte by byte for log lines; both public functions share escapeControl(), which
 * answers whether it wrote the byte.
 */
#include "server/core/log_text.h"

namespace hilo::server {

namespace {

bool escapeControl(char c, std::string& out) {
  // Where char is signed, bytes from 0x80 up are negative and would pass the < 0x20 test, escaping
  // UTF-8 text. Byte 0x1b gives \x1b.
  const auto byte = static_cast<unsigned char>(c);
  if (c == '\n') {
    out += "\\n";
  } else if (c == '\r') {
    out += "\\r";
  } else if (c == '\t') {
    out += "\\t";
  } else if (byte < 0x20 || byte == 0x7f) {
    constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xf];
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::string logQuoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (!escapeControl(c, out)) {
      out += c;
    }
  }
  out += '"';
  return out;
}

void appendEscapedControls(std::string_view text, std::string& out) {
  for (char c : text)
    if (!escapeControl(c, out)) out += c;
}

}  // namespace hilo::server
