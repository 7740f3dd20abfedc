// The JSON reader over nlohmann-json.
#pragma once

#include "platform/Json.h"

namespace hilo::services {

class JsonReader : public platform::Json {
 public:
  std::optional<platform::JsonObject> parseObject(std::string_view text) const override;
};

}  // namespace hilo::services
