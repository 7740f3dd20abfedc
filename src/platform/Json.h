// The JSON reader: parses a text into an object whose members read as text. Never throws.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace hilo::platform {

struct JsonObject {
  // A string member as its characters; any other member as its JSON text (42, true, {...}).
  std::map<std::string, std::string, std::less<>> members;

  std::optional<std::string> text(std::string_view name) const {
    auto it = members.find(name);
    if (it == members.end()) return std::nullopt;
    return it->second;
  }
};

class Json {
 public:
  virtual ~Json() = default;
  // Empty when the text is not valid JSON or not an object.
  virtual std::optional<JsonObject> parseObject(std::string_view text) const = 0;
};

}  // namespace hilo::platform
