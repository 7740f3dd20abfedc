// Request routing: from an HTTP request to a backend operation and back.
#pragma once

#include <string>
#include <vector>

#include "server/api/geo_table.h"
#include "server/api/http_types.h"
#include "server/api/rate_limiter.h"
#include "server/api/route_table.h"
#include "server/core/clock.h"
#include "server/domain/backend.h"

namespace hilo::server {

struct RouterOptions {
  GeoTable geo;
  // Per address, over the three logins together.
  double loginsPerMinute = 60;
  double loginBurst = 20;
  // Per session, over every call that carries one; 0 (the default) switches it off.
  double callsPerMinute = 0;
  double callBurst = 100;
  // hashToken() of the admin token; empty: the admin endpoints refuse everyone.
  std::string adminTokenHash;
  // Test mode only: the clock that POST /admin/v1/test/clock shifts. Null: no such endpoint.
  ShiftedClock* testClock = nullptr;
  // Folder of the browser client served under /play/; empty: none.
  std::string webRoot;
  // Origins other than the server's own whose browser calls are answered (CORS); exact matches.
  std::vector<std::string> corsOrigins;
};

// Maps a request to its operation and the operation's answer to a response.
// Knows nothing of sockets; thread-safe.
class Router {
 public:
  Router(Backend& backend, RouterOptions options);
  HttpResponse handle(const HttpRequest& request);

 private:
  HttpResponse route(const HttpRequest& request);
  HttpResponse admin(const HttpRequest& request, const std::string& path, std::string_view bearer);
  HttpResponse payout(const HttpRequest& request, const std::string& provider);

  Backend& backend_;
  RouterOptions options_;
  RateLimiter loginLimiter_;
  RateLimiter sessionLimiter_;
  RouteTable routes_;
  RouteTable adminRoutes_;
};

// The token of "Bearer TOKEN" (scheme case-insensitive); empty otherwise.
std::string_view bearerToken(std::string_view authorization);

}  // namespace hilo::server
