/*
 * Helpers over HttpClient that turn a reply into short comparable text and log a test player in by
 * device id, keeping the player's id and session token for later calls.
 */
#include "tests/server/support/protocol_client.h"

#include <stdexcept>

namespace hilo::server::test {

std::string outcome(const Reply& r) {
  if (r.status == 200) return "200";
  return std::to_string(r.status) + " " + r.error();
}

Player loginDevice(HttpClient& client, const std::string& device) {
  auto r =
      client.post("/v1/login/device", {{"title", "HILO"}, {"device_id", device}, {"create", true}});
  if (r.status != 200) throw std::runtime_error("device login failed: " + r.body);
  return Player{r.json["player_id"].get<std::string>(), r.json["session"].get<std::string>()};
}

}  // namespace hilo::server::test
