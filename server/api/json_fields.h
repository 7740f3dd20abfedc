// Typed reads of a JSON request body's fields, each failing with the field's name.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/api/http_types.h"
#include "server/core/result.h"

namespace hilo::server {

// The fields of a JSON object body; every accessor fails with InvalidRequest naming
// the field that is missing or of the wrong type.
class JsonFields {
 public:
  // The body must be UTF-8 JSON holding an object; an empty body counts as {}.
  static Result<JsonFields> parse(std::string_view body);

  Result<std::string> text(const char* name) const;
  Result<std::optional<std::string>> optionalText(const char* name) const;
  Result<bool> flag(const char* name) const;
  Result<bool> flagOr(const char* name, bool fallback) const;
  // Any JSON integer that fits in 64 bits; fractions and texts are refused.
  Result<std::int64_t> integer(const char* name) const;
  Result<std::int64_t> integerOr(const char* name, std::int64_t fallback) const;
  // An array of such integers.
  Result<std::vector<std::int64_t>> integers(const char* name) const;

 private:
  explicit JsonFields(nlohmann::json j) : j_(std::move(j)) {}
  nlohmann::json j_;
};

// {"error": NAME, "message": TEXT} with the error's status.
HttpResponse errorResponse(const Error& error);
// 200 with the object as body.
HttpResponse jsonResponse(const nlohmann::json& body);

}  // namespace hilo::server
