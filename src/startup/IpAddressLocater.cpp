/*
 * Requests the configured address once per start, in a task, and copies the country texts of the
 * answer into public fields. A field is overwritten only by a value that was really read, so
 * earlier or configured text survives a failed lookup.
 */
#include "startup/IpAddressLocater.h"

#include "engine/Runtime.h"
#include "platform/Services.h"
#include "startup/Connectivity.h"
#include "startup/Geolocation.h"

namespace hilo::game {

void IpAddressLocater::start() {
  startTask("GetUserCountryFromIpAddress", GetUserCountryFromIpAddress());
}

engine::Task IpAddressLocater::GetUserCountryFromIpAddress() {
  const platform::HttpGetResult r = co_await httpGet(*this, OriginalJsonSite);
  // When the request fails, JsonDataString keeps its text and that text is parsed instead.
  if (r.error.empty()) JsonDataString = r.body;
  const GeolocationAnswer answer = readGeolocation(engine().services().json, JsonDataString);
  if (!answer.parsed) {
    logWarning(*this, "IpAddressLocater: no geolocation answer to read (" +
                          (r.error.empty() ? std::string("not a JSON object") : r.error) + ")");
    co_return;
  }
  if (answer.country) userCountry = *answer.country;
  if (answer.countryCode) userCountryCode = *answer.countryCode;
}

void IpAddressLocater::describe(engine::FieldTable& f) {
  HILO_FIELD(f, JsonDataString);
  HILO_FIELD(f, OriginalJsonSite);
  HILO_FIELD(f, userCountry);
  HILO_FIELD(f, userCountryCode);
}

}  // namespace hilo::game
