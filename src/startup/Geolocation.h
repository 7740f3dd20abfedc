// Reads the geolocation service's answer: a JSON object whose "country" and "countryCode"
// members are read as text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hilo::platform {
class Json;
}

namespace hilo::game {

struct GeolocationAnswer {
  bool parsed = false;  // the body was a JSON object
  std::optional<std::string> country;
  std::optional<std::string> countryCode;
};

GeolocationAnswer readGeolocation(const platform::Json& json, std::string_view body);

}  // namespace hilo::game
