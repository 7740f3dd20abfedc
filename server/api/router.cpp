#include "server/api/router.h"

#include "server/api/admin_routes.h"
#include "server/api/form.h"
#include "server/api/game_routes.h"
#include "server/api/partner_pages.h"
#include "server/api/probe_page.h"
#include "server/api/web_client.h"
#include "server/domain/secrets.h"

namespace hilo::server {

namespace {

using nlohmann::json;

bool isLogin(const std::string& path) {
  return path == "/v1/login/device" || path == "/v1/login/email" || path == "/v1/register";
}

}  // namespace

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

Router::Router(Backend& backend, RouterOptions options)
    : backend_(backend),
      options_(std::move(options)),
      loginLimiter_(options_.loginsPerMinute, options_.loginBurst),
      sessionLimiter_(options_.callsPerMinute, options_.callBurst) {
  addGameRoutes(routes_, backend_);
  addAdminRoutes(adminRoutes_, backend_);
  if (options_.testClock) addTestClockRoute(adminRoutes_, *options_.testClock);
}

HttpResponse Router::handle(const HttpRequest& request) {
  const bool cors = corsAllowed(options_.corsOrigins, request.origin);
  if (cors && request.method == "OPTIONS") return corsPreflight(request.origin);
  HttpResponse response = route(request);
  if (cors) addCorsHeaders(response, request.origin);
  return response;
}

HttpResponse Router::route(const HttpRequest& request) {
  if (request.body.size() > kBodyLimit)
    return errorResponse(fail(ErrorCode::PayloadTooLarge, "the body is over 64 KiB"));
  const std::string path = request.target.substr(0, request.target.find('?'));
  const std::string_view bearer = bearerToken(request.authorization);

  if (request.method == "GET" && path == "/probe") {
    HttpResponse r;
    r.contentType = "text/html; charset=utf-8";
    r.body = probePage();
    return r;
  }
  if (request.method == "GET" && path.rfind("/partners/", 0) == 0) {
    auto partner = partnerPage(path);
    if (!partner) return errorResponse(fail(ErrorCode::NotFound, "no such partner page"));
    HttpResponse r;
    r.contentType = "text/html; charset=utf-8";
    r.body = std::move(*partner);
    return r;
  }
  if (request.method == "GET") {
    const auto q = request.target.find('?');
    auto file =
        webClientFile(options_.webRoot, path,
                      q == std::string::npos ? std::string() : request.target.substr(q + 1));
    if (file) return std::move(*file);
  }
  if (request.method == "GET" && path == "/healthz") {
    auto health = backend_.health();
    if (!health) return errorResponse(health.error());
    return jsonResponse(json{{"ok", true}});
  }
  if (request.method == "GET" && path == "/geo") {
    const GeoAnswer& geo = options_.geo.lookup(request.remoteAddress);
    return jsonResponse(json{{"country", geo.country}, {"countryCode", geo.countryCode}});
  }
  if (request.method == "POST" && path == "/PaypalPayout.php") return payout(request, "paypal");
  if (request.method == "POST" && path == "/PaytmPayout.php") return payout(request, "paytm");
  if (path.rfind("/admin/", 0) == 0) return admin(request, path, bearer);

  auto route = routes_.find({request.method, path});
  if (route == routes_.end()) return errorResponse(fail(ErrorCode::NotFound, "no such endpoint"));
  if (isLogin(path) && !loginLimiter_.allow(request.remoteAddress))
    return errorResponse(fail(ErrorCode::RateLimited, "too many logins from this address"));
  if (!bearer.empty() && !sessionLimiter_.allow(std::string(bearer)))
    return errorResponse(fail(ErrorCode::RateLimited, "too many calls of this session"));
  return route->second(request, bearer);
}

HttpResponse Router::admin(const HttpRequest& request, const std::string& path,
                           std::string_view bearer) {
  if (options_.adminTokenHash.empty())
    return errorResponse(fail(ErrorCode::Forbidden, "no admin token is configured"));
  if (bearer.empty() || !equalSecret(hashToken(bearer), options_.adminTokenHash))
    return errorResponse(fail(ErrorCode::NotAuthenticated, "the admin token is wrong"));
  auto route = adminRoutes_.find({request.method, path});
  if (route == adminRoutes_.end())
    return errorResponse(fail(ErrorCode::NotFound, "no such endpoint"));
  return route->second(request, bearer);
}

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
