#pragma once

#include <string>

#include "tests/server/support/http_client.h"

namespace hilo::server::test {

// "200" on success, else "STATUS NAME" ("409 InsufficientFunds"): one comparable
// text per case.
std::string outcome(const Reply& r);

// A player logged in on a server: its id and session token.
struct Player {
  std::string id;
  std::string token;
};

// Logs in (creating) the device account `device`; throws when that fails.
Player loginDevice(HttpClient& client, const std::string& device);

}  // namespace hilo::server::test
