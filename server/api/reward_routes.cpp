/*
 * Serves the signed GET calls that confirm rewards and installs, and the session call that lists a
 * player's confirmed installs. Both signed routes run through one template, which splits the query
 * at its signature, parses the fields, lets the backend decide and then logs the outcome. The
 * third route passes its bearer token straight to the backend. The handlers keep a reference to
 * the backend, so it must outlive the route table.
 */
#include "server/api/reward_routes.h"

#include <spdlog/spdlog.h>

#include <optional>
#include <utility>

#include "server/api/form.h"

namespace hilo::server {

namespace {

using nlohmann::json;

// The query of a signed GET, split where its signature starts; nothing when it has none.
std::optional<std::pair<std::string, std::size_t>> signedQuery(const HttpRequest& request) {
  // For a target ending in "?a=1&signature=XY&key_id=7" the query starts at "a=1" and the offset
  // is 3. A signature that comes first, with no "&" before it, is not found.
  const auto q = request.target.find('?');
  std::string query = q == std::string::npos ? "" : request.target.substr(q + 1);
  const auto signature = query.find("&signature=");
  if (signature == std::string::npos) return std::nullopt;
  // An offset stays valid when the string is moved into the pair, where a view might not.
  return std::pair{std::move(query), signature};
}

// Runs `accept` on a signed GET's signed part and fields, logging what it decided.
template <typename Accept, typename Describe>
HttpResponse signedGet(const HttpRequest& request, const char* event, Accept&& accept,
                       Describe&& describe) {
  auto query = signedQuery(request);
  if (!query) return errorResponse(fail(ErrorCode::InvalidRequest, "no signature"));
  auto fields = parseForm(query->first);
  if (!fields) return errorResponse(fields.error());
  // The signed part is the raw text before the signature, still percent-encoded, while the fields
  // are parsed from the whole query and so include what follows it.
  auto accepted = accept(std::string_view(query->first).substr(0, query->second), *fields);
  if (!accepted) {
    spdlog::warn("event={}_refused error={} detail=\"{}\"", event, errorName(accepted.error().code),
                 accepted.error().message);
    return errorResponse(accepted.error());
  }
  spdlog::info("event={} {} kept={}", event, describe(*accepted), accepted->kept);
  return jsonResponse(json{{"ok", true}, {"kept", accepted->kept}});
}

HttpResponse rewardCallback(Backend& backend, const HttpRequest& request) {
  return signedGet(
      request, "reward_callback",
      [&](std::string_view part, const auto& fields) {
        return backend.rewardCallback(part, fields);
      },
      [](const CallbackAnswer& a) {
        return "player=" + a.view.playerId + " feature=" + a.view.feature;
      });
}

HttpResponse partnerPostback(Backend& backend, const HttpRequest& request) {
  return signedGet(
      request, "partner_postback",
      [&](std::string_view part, const auto& fields) {
        return backend.partnerPostback(part, fields);
      },
      [](const PostbackAnswer& a) {
        return "player=" + a.install.playerId + " partner=" + a.install.partner +
               " package=" + a.install.package;
      });
}

}  // namespace

void addRewardRoutes(RouteTable& routes, Backend& backend) {
  routes[{"GET", "/v1/ads/reward-callback"}] = [&backend](const HttpRequest& r, std::string_view) {
    return rewardCallback(backend, r);
  };
  routes[{"GET", "/v1/partners/install-postback"}] =
      [&backend](const HttpRequest& r, std::string_view) { return partnerPostback(backend, r); };
  routes[{"POST", "/v1/partners/installed"}] = [&backend](const HttpRequest&,
                                                          std::string_view bearer) {
    return answer(backend.installedPartnerApps(bearer), [](const std::vector<std::string>& p) {
      return json{{"packages", p}};
    });
  };
}

}  // namespace hilo::server
