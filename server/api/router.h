// Request routing: from an HTTP request to a backend operation and back.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/api/ad_network_standin.h"
#include "server/api/console.h"
#include "server/api/file_cache.h"
#include "server/api/geo_table.h"
#include "server/api/http_types.h"
#include "server/api/metrics.h"
#include "server/api/partner_standin.h"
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
  // Per account (title and e-mail address) over the e-mail logins naming it, whatever the
  // address: password guesses spread over many addresses still meet it.
  double accountLoginsPerMinute = 10;
  double accountLoginBurst = 10;
  // Per address over the admin endpoints, checked before the token.
  double adminCallsPerMinute = 1200;
  double adminCallBurst = 600;
  // Peers whose X-Forwarded-For names the caller (a reverse proxy's own addresses); from
  // anyone else that header is ignored.
  std::vector<std::string> trustedProxies;
  // hashToken() of the admin token; empty: the admin endpoints refuse everyone.
  std::string adminTokenHash;
  // hashToken() of a token that may read /metrics only (the admin token may too); empty: none.
  std::string metricsTokenHash;
  // Test mode only: the clock that POST /admin/v1/test/clock shifts. Null: no such endpoint.
  ShiftedClock* testClock = nullptr;
  // Connections reading the probe page at once; past them it answers 503 at once.
  std::size_t probeReaders = 256;
  // Connections writing a served file (the browser client's, the console's) at once; past
  // them those files answer 503 at once.
  std::size_t fileReaders = 256;
  // Folder of the browser client served under /play/; empty: none.
  std::string webRoot;
  // The operator console under /admin/ (its page's folder and session lifetimes).
  ConsoleOptions console;
  // The clock console sessions expire by; null: the system's.
  const Clock* clock = nullptr;
  // Origins other than the server's own whose browser calls are answered (CORS); exact matches.
  std::vector<std::string> corsOrigins;
  // The stand-in ad network's routes under /adnet/, for local play and tests; none when unset.
  std::optional<AdNetworkStandInOptions> adNetworkStandIn;
  // The stand-in install partner's install route under /partners/apps/; none when unset.
  std::optional<PartnerStandInOptions> partnerStandIn;
};

// Maps a request to its operation and the operation's answer to a response.
// Knows nothing of sockets; thread-safe.
class Router {
 public:
  Router(Backend& backend, RouterOptions options);
  HttpResponse handle(const HttpRequest& request);
  // The pool to run handle() on for a request that hashes a password (an e-mail login or a
  // registration), so its thread goes on serving others; null for every other request.
  HashPool* hashingPool(const HttpRequest& request);
  // A login's limits that its header alone decides, run before its body is read: the hashing
  // slots (looked at, not taken) and the address's login limit. A refusal is a small answer
  // made once, sent without reading or parsing the body.
  struct HeadVerdict {
    bool addressCounted = false;  // the address's token was taken: set it on the request
    std::optional<HttpResponse> refusal;
  };
  HeadVerdict atHeader(const RequestHead& head);
  // The rest of a login's limits (the account's, from the body), run on the connection's own
  // thread before a password is hashed elsewhere; marks the request screened.
  std::optional<HttpResponse> screenLogin(HttpRequest& request);
  // The answer when every hashing slot is busy.
  HttpResponse slotsBusy(std::string_view origin) const;
  // The route a path counts under in the metrics: its own when it has one, else a fixed
  // label, so made-up paths cannot grow them.
  std::string_view routeLabel(const std::string& method, const std::string& path) const;
  Metrics& metrics() { return metrics_; }

 private:
  HttpResponse route(const HttpRequest& request);
  // Everything under /admin: the console's page and sign-in, and the /admin/v1 calls.
  HttpResponse operatorAnswer(const HttpRequest& request, const std::string& path,
                              std::string_view bearer);
  HttpResponse admin(const HttpRequest& request, const std::string& path, std::string_view bearer);
  HttpResponse payout(const HttpRequest& request, const std::string& provider);
  HttpResponse scrape(const HttpRequest& request, std::string_view bearer);
  // The caller's address: the forwarded one when the peer is a trusted proxy.
  std::string clientAddress(const HttpRequest& request) const;
  std::string clientAddress(std::string_view remote, std::string_view forwardedFor) const;
  // True when a trusted proxy says the caller reached it over TLS.
  bool overTls(const HttpRequest& request) const;
  std::optional<HttpResponse> limitLogin(const HttpRequest& request, const std::string& path,
                                         const std::string& client);
  // A RateLimited answer from a body made once; Retry-After when `retryAfter` is above 0.
  static HttpResponse refusal(const std::string& body, long long retryAfter);
  // An answer sent without handle(), which adds the CORS headers to every other.
  HttpResponse withCors(HttpResponse response, std::string_view origin) const;

  Backend& backend_;
  RouterOptions options_;
  SystemClock systemClock_;
  FileCache files_;
  Console console_;
  RateLimiter loginLimiter_;
  RateLimiter sessionLimiter_;
  RateLimiter accountLimiter_;
  RateLimiter adminLimiter_;
  // The bodies of the refusals, each made once.
  std::string loginRefused_;
  std::string accountRefused_;
  std::string sessionRefused_;
  std::string slotsRefused_;
  // Per title with a limit, per address over the accounts it makes.
  std::map<std::string, std::unique_ptr<RateLimiter>, std::less<>> newAccountLimiters_;
  RouteTable routes_;
  RouteTable adminRoutes_;
  std::unique_ptr<AdNetworkStandIn> adNetwork_;
  std::unique_ptr<PartnerStandIn> partner_;
  Metrics metrics_;
};

// The key an address is counted under: an IPv6 address by its /64 (one subscriber's
// network), an IPv4-mapped one as its IPv4 address.
std::string addressKey(const std::string& address);

// The token of "Bearer TOKEN" (scheme case-insensitive); empty otherwise.
std::string_view bearerToken(std::string_view authorization);

}  // namespace hilo::server
