// A stand-in ad network for local play and tests: it serves the desktop's and the browser's
// rewarded videos and, when one has run to its end, sends the game server a reward callback
// signed the way a real network signs it.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include "server/api/route_table.h"
#include "server/domain/backend.h"

namespace hilo::server {

struct AdNetworkStandInOptions {
  std::string keyId = "standin";
  // The Ed25519 seed it signs with, 64 hex digits: a setting, never built in or logged.
  std::string seedHex;
  // A view completed sooner after its start than this pays nothing.
  double videoSeconds = 5;
};

// The public key of a seed as 64 hex digits; empty for a seed that is not 64 hex digits.
std::string standInPublicKey(const std::string& seedHex);

// POST /adnet/v1/views/start (form: view_id, user_id, custom_data): a video starts playing.
// POST /adnet/v1/views/complete (form: view_id): it ran to its end; the network signs and
// delivers the callback to the server's own callback route (the answer is the callback's).
// 403 Forbidden before videoSeconds, 404 NotFound for an unknown or used view id.
class AdNetworkStandIn {
 public:
  AdNetworkStandIn(Backend& backend, AdNetworkStandInOptions options);
  void addRoutes(RouteTable& routes);

 private:
  struct View {
    std::string user;
    std::string feature;
    std::chrono::steady_clock::time_point started;
  };
  HttpResponse start(const HttpRequest& request);
  HttpResponse complete(const HttpRequest& request);
  // The callback's query with its signature and key id, as the network sends it.
  std::string signedCallback(const View& view);

  Backend& backend_;
  AdNetworkStandInOptions options_;
  unsigned char secret_[64] = {};
  std::mutex mutex_;
  std::map<std::string, View> views_;  // by view id, while playing
};

}  // namespace hilo::server
