/*
 * Turns a response body into a geolocation answer; an empty or unparsable body comes back with
 * parsed still false and both texts unset.
 */
#include "startup/Geolocation.h"

#include "platform/Json.h"

namespace hilo::game {

GeolocationAnswer readGeolocation(const platform::Json& json, std::string_view body) {
  GeolocationAnswer answer;
  if (body.empty()) return answer;
  auto object = json.parseObject(body);
  if (!object) return answer;
  answer.parsed = true;
  answer.country = object->text("country");
  answer.countryCode = object->text("countryCode");
  return answer;
}

}  // namespace hilo::game
