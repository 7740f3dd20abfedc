/*
 * Turns a form-encoded body into a map of fields. parseForm splits at '&' and '=' first and decode
 * then unescapes each name and value, so an escaped %26 or %3D stays part of the text.
 */
#include "server/api/form.h"

#include "server/domain/validation.h"

namespace hilo::server {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Result<std::string> decode(std::string_view part) {
  std::string out;
  out.reserve(part.size());
  for (std::size_t i = 0; i < part.size(); ++i) {
    const char c = part[i];
    if (c == '+') {
      out.push_back(' ');
      continue;
    }
    if (c != '%') {
      out.push_back(c);
      continue;
    }
    // Both digits must lie inside the part, so "%4" at its end is refused. "%41" gives 4 * 16 + 1
    // = 65, the letter A; i += 2 then passes the digits and the loop's own step the '%'.
    const int hi = i + 2 < part.size() ? hexValue(part[i + 1]) : -1;
    const int lo = i + 2 < part.size() ? hexValue(part[i + 2]) : -1;
    if (hi < 0 || lo < 0) return fail(ErrorCode::InvalidRequest, "broken %-escape in the form");
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  // Its own message: the field is text, but a NUL would cut it short in the store and the CSV.
  if (out.find('\0') != std::string::npos)
    return fail(ErrorCode::InvalidRequest, "a form field holds a NUL byte (%00)");
  if (!isValidUtf8(out)) return fail(ErrorCode::InvalidRequest, "the form is not UTF-8");
  return out;
}

}  // namespace

Result<std::map<std::string, std::string>> parseForm(std::string_view body) {
  std::map<std::string, std::string> fields;
  while (!body.empty()) {
    const auto amp = body.find('&');
    const std::string_view pair = body.substr(0, amp);
    body = amp == std::string_view::npos ? std::string_view{} : body.substr(amp + 1);
    if (pair.empty()) continue;
    // A part without '=' is a name with an empty value: "a=1&&b" gives a as "1" and b as "", the
    // empty part skipped.
    const auto eq = pair.find('=');
    auto name = decode(pair.substr(0, eq));
    if (!name) return name.error();
    auto value = decode(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1));
    if (!value) return value.error();
    fields[std::move(name).value()] = std::move(value).value();
  }
  return fields;
}

}  // namespace hilo::server
