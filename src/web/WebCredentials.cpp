/*
 * Forwards the credentials interface to the page's secret functions; save and remove return true
 * because those functions report no result.
 */
#include "web/WebCredentials.h"

#include "web/WebPage.h"

namespace hilo::web {

std::optional<std::string> WebCredentials::load(std::string_view name) const {
  return secret(name);
}

bool WebCredentials::save(std::string_view name, std::string_view value) {
  sealSecret(name, value);
  return true;
}

bool WebCredentials::remove(std::string_view name) {
  removeSecret(name);
  return true;
}

}  // namespace hilo::web
