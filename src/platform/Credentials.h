// The platform's protected credential storage: small secrets by name, kept apart from the
// persistent store. Secrets are never logged or traced by any implementation.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hilo::platform {

// The name under which the last successful e-mail login's password is kept.
inline constexpr const char* kLoginPasswordSecret = "LoginPassword";

class Credentials {
 public:
  virtual ~Credentials() = default;
  // Nothing when no secret of that name is stored or the storage cannot be read.
  virtual std::optional<std::string> load(std::string_view name) const = 0;
  // False when the storage refused the write; the previous value is then kept.
  virtual bool save(std::string_view name, std::string_view secret) = 0;
  // Removing a missing secret succeeds.
  virtual bool remove(std::string_view name) = 0;
};

}  // namespace hilo::platform
