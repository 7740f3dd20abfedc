#include "startup/IpAddressLocater.h"

#include "engine/Engine.h"
#include "platform/Services.h"
#include "startup/Connectivity.h"
#include "startup/Geolocation.h"

namespace hilo::game {

void IpAddressLocater::start() {
  startTask("GetUserCountryFromIpAddress", GetUserCountryFromIpAddress());
}

engine::Task IpAddressLocater::GetUserCountryFromIpAddress() {
  const platform::HttpGetResult r = co_await httpGet(*this, OriginalJsonSite);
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
  f.add("JsonDataString", JsonDataString);
  f.add("OriginalJsonSite", OriginalJsonSite);
  f.add("userCountry", userCountry);
  f.add("userCountryCode", userCountryCode);
}

}  // namespace hilo::game
