#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "tests/server/support/http_client.h"

namespace hilo::server::test {

// An operator's browser on the console: its cookie and CSRF token, sent to whichever port
// (a server, or a load balancer in front of several) as a browser on that origin would.
class ConsoleClient {
 public:
  // Signs in with the admin token through `port`; ok() says whether it took.
  ConsoleClient(unsigned short port, const std::string& adminToken);
  bool ok() const { return !csrf_.empty(); }
  const std::string& cookie() const { return cookie_; }
  const std::string& csrf() const { return csrf_; }

  // The same browser, now talking to `port`.
  void moveTo(unsigned short port) { port_ = port; }
  Reply get(const std::string& target) const;
  // A change: the cookie, the CSRF token and this origin.
  Reply post(const std::string& target, const nlohmann::json& body) const;
  bool signedIn() const;
  Reply signOut() const;

 private:
  Reply send(const std::string& method, const std::string& target, const std::string& body,
             const std::string& contentType, bool change) const;

  unsigned short port_;
  std::string cookie_;
  std::string csrf_;
};

}  // namespace hilo::server::test
