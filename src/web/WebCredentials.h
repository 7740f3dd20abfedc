// Credentials in the browser: each secret sealed with AES-GCM under a non-extractable WebCrypto
// key that lives in IndexedDB, so the page's storage never holds a password in the clear and
// the key cannot be read out. The page unseals them before the game starts.
#pragma once

#include "platform/Credentials.h"

namespace hilo::web {

class WebCredentials : public platform::Credentials {
 public:
  std::optional<std::string> load(std::string_view name) const override;
  bool save(std::string_view name, std::string_view secret) override;
  bool remove(std::string_view name) override;
};

}  // namespace hilo::web
