/*
 * Parses one JSON object into a flat map of strings, giving nullopt for malformed text or any
 * other top-level value.
 */
#include "services/JsonReader.h"

#include <nlohmann/json.hpp>

namespace hilo::services {

std::optional<platform::JsonObject> JsonReader::parseObject(std::string_view text) const {
  using nlohmann::json;
  try {
    const json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    platform::JsonObject out;
    // A non-string value is kept as its JSON text, so 5 and "5" both become the string 5, and a
    // nested object stays one string.
    for (const auto& [name, value] : doc.items())
      out.members[name] = value.is_string()
                              ? value.get<std::string>()
                              : value.dump(-1, ' ', false, json::error_handler_t::replace);
    return out;
  } catch (const std::exception&) {
    return std::nullopt;  // the reader never throws into the game
  }
}

}  // namespace hilo::services
