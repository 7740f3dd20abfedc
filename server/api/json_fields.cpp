/*
 * Reads a request body into a checked JSON object, hands out its fields by type, and builds the
 * JSON answers. The constructor is private, so a JsonFields starts at parse, and the accessors
 * rely on j_ being an object. Bad input comes back as an InvalidRequest error in the Result, which
 * errorResponse can turn into an HTTP answer.
 */
#include "server/api/json_fields.h"

#include <limits>

#include "server/domain/validation.h"

namespace hilo::server {

namespace {

Error badField(const char* name, const char* what) {
  return fail(ErrorCode::InvalidRequest, std::string("field ") + name + " " + what);
}

}  // namespace

Result<JsonFields> JsonFields::parse(std::string_view body) {
  // A body of nothing but JSON whitespace counts as {}, so a call with no required fields needs no
  // body; a required field then fails as missing.
  if (body.find_first_not_of(" \t\r\n") == std::string_view::npos)
    return JsonFields(nlohmann::json::object());
  if (!isValidUtf8(body)) return fail(ErrorCode::InvalidRequest, "the body is not UTF-8");
  // The last argument turns parser exceptions off: bad text yields a discarded value, tested next.
  nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
  if (j.is_discarded()) return fail(ErrorCode::InvalidRequest, "the body is not JSON");
  if (!j.is_object()) return fail(ErrorCode::InvalidRequest, "the body is not a JSON object");
  return JsonFields(std::move(j));
}

Result<std::string> JsonFields::text(const char* name) const {
  auto it = j_.find(name);
  if (it == j_.end()) return badField(name, "is missing");
  if (!it->is_string()) return badField(name, "must be a text");
  if (it->get_ref<const std::string&>().find('\0') != std::string::npos)
    return badField(name, "must not hold NUL");
  return it->get<std::string>();
}

Result<std::optional<std::string>> JsonFields::optionalText(const char* name) const {
  auto it = j_.find(name);
  // An explicit null counts as absent here, while text refuses it as no text.
  if (it == j_.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return badField(name, "must be a text");
  if (it->get_ref<const std::string&>().find('\0') != std::string::npos)
    return badField(name, "must not hold NUL");
  return std::optional<std::string>{it->get<std::string>()};
}

Result<bool> JsonFields::flag(const char* name) const {
  auto it = j_.find(name);
  if (it == j_.end()) return badField(name, "is missing");
  if (!it->is_boolean()) return badField(name, "must be true or false");
  return it->get<bool>();
}

Result<bool> JsonFields::flagOr(const char* name, bool fallback) const {
  // Only an absent field takes the fallback: an explicit null goes on to flag and fails there.
  if (!j_.contains(name)) return fallback;
  return flag(name);
}

Result<std::int64_t> JsonFields::integer(const char* name) const {
  auto it = j_.find(name);
  if (it == j_.end()) return badField(name, "is missing");
  if (!it->is_number_integer()) return badField(name, "must be an integer");
  // The parser keeps non-negative integers as unsigned, so 9223372036854775808 would turn negative
  // in the signed read below. Larger numbers than 64 bits hold are parsed as floating point and
  // already failed above, as does 1.0.
  if (it->is_number_unsigned() &&
      it->get<std::uint64_t>() > std::uint64_t{std::numeric_limits<std::int64_t>::max()})
    return badField(name, "is out of range");
  return it->get<std::int64_t>();
}

Result<std::int64_t> JsonFields::integerOr(const char* name, std::int64_t fallback) const {
  if (j_.find(name) == j_.end()) return fallback;
  return integer(name);
}

Result<std::vector<std::int64_t>> JsonFields::integers(const char* name) const {
  auto it = j_.find(name);
  if (it == j_.end()) return badField(name, "is missing");
  if (!it->is_array()) return badField(name, "must be an array of integers");
  std::vector<std::int64_t> out;
  out.reserve(it->size());
  for (const auto& v : *it) {
    // One bad element fails the whole list; an empty array gives an empty vector.
    if (!v.is_number_integer()) return badField(name, "must be an array of integers");
    if (v.is_number_unsigned() &&
        v.get<std::uint64_t>() > std::uint64_t{std::numeric_limits<std::int64_t>::max()})
      return badField(name, "is out of range");
    out.push_back(v.get<std::int64_t>());
  }
  return out;
}

HttpResponse errorResponse(const Error& error) {
  HttpResponse r;
  r.status = httpStatus(error.code);
  r.error = std::string(errorName(error.code));
  // The message may carry bytes that are not UTF-8, on which dump throws by default; replace
  // writes U+FFFD for them instead.
  r.body = nlohmann::json{{"error", r.error}, {"message", error.message}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace);
  return r;
}

HttpResponse jsonResponse(const nlohmann::json& body) {
  HttpResponse r;
  r.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return r;
}

}  // namespace hilo::server
