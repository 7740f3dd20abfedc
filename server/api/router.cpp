/*
 * Takes a parsed HTTP request through rate limits, credential checks and a chain of path tests to
 * a handler, and turns the outcome into a response. A login can pass through in stages: its header
 * is judged first, then its body, then the full request is handled, and flags on the request keep
 * a limit from being charged twice. Paths with special needs are matched by hand, and the rest are
 * looked up in tables filled by the constructor. Operator paths and game paths are kept to
 * separate listeners. The limiters are shared by all these stages and key callers by a normalised
 * address, a session or an account.
 */
#include "server/api/router.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>

#include "server/api/admin_routes.h"
#include "server/api/form.h"
#include "server/api/game_routes.h"
#include "server/api/json_fields.h"
#include "server/api/partner_pages.h"
#include "server/api/probe_page.h"
#include "server/api/reward_routes.h"
#include "server/api/web_client.h"
#include "server/domain/secrets.h"
#include "server/domain/validation.h"
#include "server/storage/store_fault.h"

namespace hilo::server {

namespace {

using nlohmann::json;

bool isLogin(std::string_view path) {
  return path == "/v1/login/device" || path == "/v1/login/email" || path == "/v1/register";
}

// Paths answered outside the route tables, each its own metrics label.
constexpr std::array<std::string_view, 9> kFixedRoutes = {
    "/probe",         "/healthz",          "/geo",
    "/metrics",       "/PaypalPayout.php", "/PaytmPayout.php",
    "/admin/sign-in", "/admin/sign-out",   "/admin/session"};

// Replaces the first header of that name, or adds one. The match is case-sensitive, so callers
// must spell a name as the handlers do or the response carries both.
void setHeader(HttpResponse& r, const std::string& name, const std::string& value) {
  for (auto& [header, old] : r.headers)
    if (header == name) {
      old = value;
      return;
    }
  r.headers.emplace_back(name, value);
}

// Accepts a bare IPv4 or IPv6 literal only; a host name, an empty string or an address with a port
// fails.
bool isAddress(const std::string& text) {
  in6_addr v6{};
  in_addr v4{};
  return inet_pton(AF_INET6, text.c_str(), &v6) == 1 || inet_pton(AF_INET, text.c_str(), &v4) == 1;
}

// The logins that need a hashing slot. A device login is left out, so full slots do not hold it
// back.
bool hashes(std::string_view path) {
  return path == "/v1/login/email" || path == "/v1/register";
}

std::string refusalBody(std::string message) {
  return errorResponse(fail(ErrorCode::RateLimited, std::move(message))).body;
}

}  // namespace

// Text without a colon, or with one but not valid IPv6, comes back unchanged, so each input has a
// key.
std::string addressKey(const std::string& address) {
  in6_addr v6{};
  if (address.find(':') == std::string::npos || inet_pton(AF_INET6, address.c_str(), &v6) != 1)
    return address;
  char text[INET6_ADDRSTRLEN] = {};
  // The last 4 of the 16 bytes hold the IPv4 address, so a caller seen through a dual-stack socket
  // shares a bucket with its plain IPv4 form.
  if (IN6_IS_ADDR_V4MAPPED(&v6)) {
    inet_ntop(AF_INET, &v6.s6_addr[12], text, sizeof text);
    return text;
  }
  // Clearing the last 8 bytes gives every host in the /64 the same key; otherwise one subscriber
  // could draw a fresh bucket from each of 2^64 addresses.
  std::fill(std::begin(v6.s6_addr) + 8, std::end(v6.s6_addr), std::uint8_t{0});
  inet_ntop(AF_INET6, &v6, text, sizeof text);
  return std::string(text) + "/64";
}

// The result is a view into the argument and lives no longer than it. "BEARER  abc " gives "abc",
// and a scheme followed only by spaces gives an empty token.
std::string_view bearerToken(std::string_view authorization) {
  constexpr std::string_view scheme = "bearer ";
  if (authorization.size() <= scheme.size()) return {};
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    const char c = authorization[i];
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != scheme[i]) return {};
  }
  std::string_view token = authorization.substr(scheme.size());
  while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
  while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
  return token;
}

// Members are built in the order the class declares them: the console and the limiters read
// options_, systemClock_ and files_, so those must stay declared before them. The parameter has
// been moved from by then, so later initialisers use options_.
Router::Router(Backend& backend, RouterOptions options)
    : backend_(backend),
      options_(std::move(options)),
      files_(options_.fileReaders),
      console_(backend_.store(), options_.clock ? *options_.clock : systemClock_, options_.console,
               files_),
      loginLimiter_(options_.loginsPerMinute, options_.loginBurst),
      sessionLimiter_(options_.callsPerMinute, options_.callBurst),
      accountLimiter_(options_.accountLoginsPerMinute, options_.accountLoginBurst),
      adminLimiter_(options_.adminCallsPerMinute, options_.adminCallBurst),
      loginRefused_(refusalBody("too many logins from this address")),
      accountRefused_(refusalBody("too many logins to this account")),
      sessionRefused_(refusalBody("too many calls of this session")),
      slotsRefused_(refusalBody(allSlotsHashing().message)) {
  // The limiter takes a rate per minute, so 30 accounts an hour become 0.5 a minute with a burst
  // of 30: 30 at once, then one every 2 minutes. A title with no limit gets no entry.
  for (const auto& [id, title] : backend_.titles().all()) {
    const auto perHour = static_cast<double>(title.accountsPerAddressPerHour);
    if (perHour > 0)
      newAccountLimiters_.emplace(id, std::make_unique<RateLimiter>(perHour / 60.0, perHour));
  }
  // Several server processes on one store count every limit together.
  if (CallBuckets* shared = backend_.callBuckets()) {
    // Each limiter needs a scope of its own: the login, admin and new-account limiters key on the
    // same addresses and would otherwise drain one another's buckets in the store.
    loginLimiter_.share(*shared, "login");
    sessionLimiter_.share(*shared, "session");
    accountLimiter_.share(*shared, "account");
    adminLimiter_.share(*shared, "admin");
    for (auto& [id, limiter] : newAccountLimiters_) limiter->share(*shared, "new_account\n" + id);
  }
  addGameRoutes(routes_, backend_);
  addRewardRoutes(routes_, backend_);
  if (options_.adNetworkStandIn) {
    adNetwork_ = std::make_unique<AdNetworkStandIn>(backend_, *options_.adNetworkStandIn);
    options_.adNetworkStandIn.reset();  // its seed stays in the stand-in only
    adNetwork_->addRoutes(routes_);
  }
  if (options_.partnerStandIn) {
    partner_ = std::make_unique<PartnerStandIn>(backend_, *options_.partnerStandIn);
    options_.partnerStandIn.reset();
  }
  addAdminRoutes(adminRoutes_, backend_);
  if (options_.testClock) addTestClockRoute(adminRoutes_, *options_.testClock);
  // Runs after the tables are filled, so that each route in them has its label registered. Only
  // the path is registered, so GET and POST on one path share a label.
  for (const auto* table : {&routes_, &adminRoutes_})
    for (const auto& [key, handler] : *table) metrics_.addRoute(key.second);
  for (const auto route : kFixedRoutes) metrics_.addRoute(std::string(route));
  metrics_.addRoute("/partners/*");
  metrics_.addRoute("/play/*");
  metrics_.addRoute("/admin/*");
}

// The path must come without its query. The views returned point at table keys or string literals,
// so they stay valid while the router and its tables do. A known table path with the wrong method
// is not found there and usually ends as "other".
std::string_view Router::routeLabel(const std::string& method, const std::string& path) const {
  for (const auto* table : {&routes_, &adminRoutes_})
    if (auto it = table->find({method, path}); it != table->end()) return it->first.second;
  for (const auto route : kFixedRoutes)
    if (path == route) return route;
  if (path.rfind("/partners/", 0) == 0) return "/partners/*";
  if (path.rfind("/play/", 0) == 0) return "/play/*";
  // The console's page; unknown /admin/v1 calls stay "other".
  if (path == "/admin" || (path.rfind("/admin/", 0) == 0 && path.rfind("/admin/v1/", 0) != 0))
    return "/admin/*";
  return "other";
}

// A preflight is answered before routing and so costs no token. Errors get the CORS headers too,
// or a browser page on an allowed origin could not read them.
HttpResponse Router::handle(const HttpRequest& request) {
  const bool cors = corsAllowed(options_.corsOrigins, request.origin);
  if (cors && request.method == "OPTIONS") return corsPreflight(request.origin);
  HttpResponse response = route(request);
  if (cors) addCorsHeaders(response, request.origin);
  return response;
}

HashPool* Router::hashingPool(const HttpRequest& request) {
  // The console's listener answers no login.
  if (request.method != "POST" || request.console) return nullptr;
  const std::string_view path =
      std::string_view(request.target).substr(0, request.target.find('?'));
  return hashes(path) ? &backend_.hashPool() : nullptr;
}

// Only looks at the header, so it can run before the body arrives. An empty verdict means the
// request may go on, either because it passed or because it is no login.
Router::HeadVerdict Router::atHeader(const RequestHead& head) {
  HeadVerdict verdict;
  if (head.method != "POST" || head.console) return verdict;
  const std::string_view path = head.target.substr(0, head.target.find('?'));
  if (!isLogin(path)) return verdict;
  // Before the address's token, as a login past the slots never took one.
  if (hashes(path) && backend_.hashPool().full()) {
    verdict.refusal = slotsBusy(head.origin);
    return verdict;
  }
  // Set whether or not the token is granted, since the limiter has been asked either way.
  verdict.addressCounted = true;
  // At the default 60 a minute with a burst of 20, a full bucket passes 20 logins at once; the
  // next is refused with a Retry-After of 1 second.
  if (!loginLimiter_.allow(addressKey(clientAddress(head.remoteAddress, head.forwardedFor))))
    verdict.refusal =
        withCors(refusal(loginRefused_, loginLimiter_.retryAfterSeconds()), head.origin);
  return verdict;
}

// Does nothing for a request already screened, so a second call takes no second token.
std::optional<HttpResponse> Router::screenLogin(HttpRequest& request) {
  const std::string path = request.target.substr(0, request.target.find('?'));
  if (!isLogin(path) || request.loginScreened || request.console) return std::nullopt;
  auto limited = limitLogin(request, path, clientAddress(request));
  // Must follow limitLogin(), which reads this flag: set any earlier, the address would not be
  // counted at all.
  request.addressCounted = true;
  request.loginScreened = true;
  if (limited) return withCors(std::move(*limited), request.origin);
  return std::nullopt;
}

HttpResponse Router::slotsBusy(std::string_view origin) const {
  // No Retry-After: a slot frees within a hash, far less than its one second.
  return withCors(refusal(slotsRefused_, 0), origin);
}

// Built by hand from a ready body, so the status and error name that errorResponse() would
// otherwise supply are set here.
HttpResponse Router::refusal(const std::string& body, long long retryAfter) {
  HttpResponse r;
  r.status = 429;
  r.error = std::string(errorName(ErrorCode::RateLimited));
  r.body = body;
  if (retryAfter > 0) r.headers.emplace_back("Retry-After", std::to_string(retryAfter));
  return r;
}

HttpResponse Router::withCors(HttpResponse response, std::string_view origin) const {
  if (origin.empty()) return response;
  const std::string o(origin);
  if (corsAllowed(options_.corsOrigins, o)) addCorsHeaders(response, o);
  return response;
}

HttpResponse Router::route(const HttpRequest& request) {
  if (request.body.size() > kBodyLimit)
    return errorResponse(fail(ErrorCode::PayloadTooLarge, "the body is over 64 KiB"));
  const std::string path = request.target.substr(0, request.target.find('?'));
  const std::string_view bearer = bearerToken(request.authorization);
  // The console lives on an origin of its own: a page served with the game cannot reach it,
  // and the console's listener answers nothing of the game.
  const bool operatorPath = path == "/admin" || path.rfind("/admin/", 0) == 0;
  // The two must agree: an operator path on the game's listener and a game path on the console's
  // both get a 404. The prefix test includes the slash, so "/administrator" counts as a game path.
  if (operatorPath != request.console) {
    HttpResponse r = errorResponse(fail(ErrorCode::NotFound, "no such endpoint"));
    if (operatorPath) r.headers.emplace_back("Cache-Control", "no-store");
    return r;
  }

  if (request.method == "GET" && path == "/metrics") return scrape(request, bearer);
  // HEAD is answered as GET for the static pages; the connection sends no body.
  const bool read = request.method == "GET" || request.method == "HEAD";
  if (read && path == "/probe") {
    HttpResponse r;
    // The response now carries the reader's count, which is given back when the last copy of
    // sharedBody goes.
    r.sharedBody = probePageReader(options_.probeReaders);
    if (!r.sharedBody)
      return errorResponse(fail(ErrorCode::ServiceUnavailable, "too many probe page readers"));
    r.contentType = "text/html; charset=utf-8";
    return r;
  }
  if (partner_)
    if (auto installed = partner_->handle(request, path)) return std::move(*installed);
  if (request.method == "GET" && path.rfind("/partners/", 0) == 0) {
    auto partner = partnerPage(path);
    if (!partner) return errorResponse(fail(ErrorCode::NotFound, "no such partner page"));
    HttpResponse r;
    r.contentType = "text/html; charset=utf-8";
    r.body = std::move(*partner);
    return r;
  }
  if (read) {
    const auto q = request.target.find('?');
    auto file =
        webClientFile(files_, options_.webRoot,
                      {path, q == std::string::npos ? std::string() : request.target.substr(q + 1),
                       request.acceptEncoding});
    // No value lets the request fall through to the routes below.
    if (file) return std::move(*file);
  }
  if (request.method == "GET" && path == "/healthz") {
    auto health = backend_.health();
    if (!health) return errorResponse(health.error());
    return jsonResponse(json{{"ok", true}});
  }
  if (request.method == "GET" && path == "/geo") {
    const GeoAnswer& geo = options_.geo.lookup(clientAddress(request));
    return jsonResponse(json{{"country", geo.country}, {"countryCode", geo.countryCode}});
  }
  if (request.method == "POST" && path == "/PaypalPayout.php") return payout(request, "paypal");
  if (request.method == "POST" && path == "/PaytmPayout.php") return payout(request, "paytm");
  if (operatorPath) {
    HttpResponse r = operatorAnswer(request, path, bearer);
    // Operator data: never kept by a cache, never read as another type than it says.
    setHeader(r, "Cache-Control", "no-store");
    setHeader(r, "X-Content-Type-Options", "nosniff");
    return r;
  }

  // Looked up before the login limits, so a login path with the wrong method gets its 404 without
  // using a token.
  auto route = routes_.find({request.method, path});
  if (route == routes_.end()) return errorResponse(fail(ErrorCode::NotFound, "no such endpoint"));
  // The login handlers keep the caller's address as the limiter counts it.
  std::optional<HttpRequest> located;
  if (isLogin(path)) {
    const std::string client = clientAddress(request);
    if (!request.loginScreened)
      if (auto limited = limitLogin(request, path, client)) return *limited;
    // The request is const, so changes for the handler go on a copy. The client address is worked
    // out first, because the copy's remoteAddress is overwritten with the limiter key.
    located = request;
    located->remoteAddress = addressKey(client);
    // Called by the handler with a title id, and takes one of that title's tokens for this address
    // each time. A title without a limiter always gets true.
    located->newAccount = [this, key = located->remoteAddress](const std::string& title) {
      auto limiter = newAccountLimiters_.find(title);
      return limiter == newAccountLimiters_.end() || limiter->second->allow(key);
    };
  } else if (path == "/v1/currency/add") {
    // A CT credit must be the tier of the caller's country.
    located = request;
    located->country = options_.geo.lookup(clientAddress(request)).countryCode;
  }
  // The session lookup is skipped when the limit is off, so the default setting adds no extra
  // verification per call.
  if (!bearer.empty() && options_.callsPerMinute > 0) {
    // Keyed on a session that exists: made-up tokens cost no bucket, and fail below.
    auto session = backend_.verifySession(bearer);
    if (session && !sessionLimiter_.allow(session->tokenHash))
      return refusal(sessionRefused_, sessionLimiter_.retryAfterSeconds());
  }
  return route->second(located ? *located : request, bearer);
}

std::string Router::clientAddress(const HttpRequest& request) const {
  return clientAddress(request.remoteAddress, request.forwardedFor);
}

std::string Router::clientAddress(std::string_view remote, std::string_view forwardedFor) const {
  if (forwardedFor.empty() ||
      std::find(options_.trustedProxies.begin(), options_.trustedProxies.end(), remote) ==
          options_.trustedProxies.end())
    return std::string(remote);
  // The proxy appends the peer it saw; what comes before it is the client's to make up.
  std::string last(forwardedFor.substr(forwardedFor.rfind(',') + 1));
  // With no comma, rfind() gives npos and adding 1 wraps to 0, so the whole value is used. An
  // entry of blanks is erased entirely, fails isAddress() and falls back to the peer.
  last.erase(0, last.find_first_not_of(" \t"));
  last.erase(last.find_last_not_of(" \t") + 1);
  return isAddress(last) ? last : std::string(remote);
}

// The header counts only from a listed proxy, since a direct caller could send "https" itself.
bool Router::overTls(const HttpRequest& request) const {
  return request.forwardedProto == "https" &&
         std::find(options_.trustedProxies.begin(), options_.trustedProxies.end(),
                   request.remoteAddress) != options_.trustedProxies.end();
}

// No value means the login may go on. The address is charged first, so a login refused there takes
// no token from the account.
std::optional<HttpResponse> Router::limitLogin(const HttpRequest& request, const std::string& path,
                                               const std::string& client) {
  if (!request.addressCounted && !loginLimiter_.allow(addressKey(client)))
    return refusal(loginRefused_, loginLimiter_.retryAfterSeconds());
  // Only the e-mail login names an existing account to protect, so the other logins skip parsing
  // the body here.
  if (path != "/v1/login/email" || options_.accountLoginsPerMinute <= 0) return std::nullopt;
  auto fields = JsonFields::parse(request.body);
  if (!fields) return std::nullopt;  // the route answers the bad body
  auto title = fields->text("title");
  auto email = fields->text("email");
  if (!title || !email) return std::nullopt;
  // The newline keeps title and address apart: "ab" with "c" and "a" with "bc" give different
  // keys. Normalising the e-mail address makes its spelling variants count as one account.
  if (!accountLimiter_.allow(*title + "\n" + normaliseEmail(*email)))
    return refusal(accountRefused_, accountLimiter_.retryAfterSeconds());
  return std::nullopt;
}

HttpResponse Router::operatorAnswer(const HttpRequest& request, const std::string& path,
                                    std::string_view bearer) {
  const bool api = path.rfind("/admin/v1/", 0) == 0;
  // One bucket per address covers console pages, admin calls and metrics scrapes. It is charged
  // before any credential is checked, so wrong tokens use it up as well.
  if (!adminLimiter_.allow(addressKey(clientAddress(request))))
    return api ? errorResponse(
                     fail(ErrorCode::RateLimited, "too many admin calls from this address"))
               : console_.limited(path);
  if (!api) return console_.handle(request, path, options_.adminTokenHash, overTls(request));
  return admin(request, path, bearer);
}

HttpResponse Router::admin(const HttpRequest& request, const std::string& path,
                           std::string_view bearer) {
  // Comes before the cookie check, so without a configured token a console session is refused too.
  if (options_.adminTokenHash.empty())
    return errorResponse(fail(ErrorCode::Forbidden, "no admin token is configured"));
  Operator by{"admin_token", "", clientAddress(request)};
  // A bearer token takes precedence: when both are sent, the cookie is ignored and a wrong token
  // fails the call.
  if (bearer.empty() && !request.cookie.empty()) {
    // The console in a browser: its session cookie, and for a change its CSRF token.
    auto allowed = console_.authorise(request, overTls(request));
    if (!allowed) return errorResponse(allowed.error());
    by = Operator{"console", *allowed, clientAddress(request)};
  } else if (bearer.empty() || !equalSecret(hashToken(bearer), options_.adminTokenHash)) {
    return errorResponse(fail(ErrorCode::NotAuthenticated, "the admin token is wrong"));
  }
  // Looked up after the credentials, so a caller without them gets the same answer for real and
  // made-up paths.
  auto route = adminRoutes_.find({request.method, path});
  if (route == adminRoutes_.end())
    return errorResponse(fail(ErrorCode::NotFound, "no such endpoint"));
  // A named local, so it lasts until the handler has returned; an unnamed temporary would end on
  // this line.
  const OperatorScope scope(std::move(by));
  return route->second(request, bearer);
}

HttpResponse Router::scrape(const HttpRequest& request, std::string_view bearer) {
  // Limited and checked as the admin calls are; a scraper may hold a token of its own.
  if (!adminLimiter_.allow(addressKey(clientAddress(request))))
    return errorResponse(fail(ErrorCode::RateLimited, "too many admin calls from this address"));
  if (options_.adminTokenHash.empty() && options_.metricsTokenHash.empty())
    return errorResponse(fail(ErrorCode::Forbidden, "no admin or metrics token is configured"));
  const std::string hash = bearer.empty() ? std::string() : hashToken(bearer);
  // An empty hash on either side never matches, so a missing bearer token cannot equal a token
  // that is not configured.
  const auto matches = [&hash](const std::string& expected) {
    return !hash.empty() && !expected.empty() && equalSecret(hash, expected);
  };
  if (!matches(options_.adminTokenHash) && !matches(options_.metricsTokenHash))
    return errorResponse(fail(ErrorCode::NotAuthenticated, "the metrics token is wrong"));
  HttpResponse r;
  r.contentType = "text/plain; version=0.0.4; charset=utf-8";
  r.body = metrics_.render(backend_.storageFaults());
  return r;
}

// The body is form-encoded, not JSON as on the table routes. The provider comes from the path, and
// the idempotency key goes to the backend along with the fields.
HttpResponse Router::payout(const HttpRequest& request, const std::string& provider) {
  auto fields = parseForm(request.body);
  if (!fields) return errorResponse(fields.error());
  return answer(backend_.submitPayout(bearerToken(request.authorization), provider, *fields,
                                      request.idempotencyKey),
                [](const PayoutRecord& p) {
                  return json{{"ok", true}, {"payout_id", p.id}, {"purchase_id", p.purchaseId}};
                });
}

}  // namespace hilo::server
