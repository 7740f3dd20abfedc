/*
 * Plays the partner's side of an install: it checks the posted form, builds and signs a postback
 * query, and passes it to the backend by a direct call. An empty optional means the request is not
 * an install; from there on each outcome is a small page with its status.
 */
#include "server/api/partner_standin.h"

#include "server/api/form.h"
#include "server/domain/partner_postbacks.h"
#include "server/domain/secrets.h"

namespace hilo::server {

namespace {

constexpr std::string_view kApps = "/partners/apps/";
constexpr std::string_view kInstall = "/install";

HttpResponse page(int status, const std::string& text) {
  HttpResponse r;
  r.status = status;
  r.contentType = "text/html; charset=utf-8";
  r.body =
      "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>HiLo partner app</title>"
      "</head>\n<body>\n<p>" +
      text + "</p>\n</body></html>\n";
  return r;
}

}  // namespace

std::optional<HttpResponse> PartnerStandIn::handle(const HttpRequest& request,
                                                   std::string_view path) {
  // The length test demands a package between the two parts. "/partners/apps/install" has both the
  // prefix and the suffix, sharing one slash, but its 22 characters fall short of the 24 needed.
  if (request.method != "POST" || path.substr(0, kApps.size()) != kApps ||
      path.size() <= kApps.size() + kInstall.size() ||
      path.substr(path.size() - kInstall.size()) != kInstall)
    return std::nullopt;
  const std::string package(
      path.substr(kApps.size(), path.size() - kApps.size() - kInstall.size()));
  if (!isPackageId(package)) return std::nullopt;
  auto form = parseForm(request.body);
  if (!form || !form->count("user_id")) return page(400, "Say which player installs the app.");
  // Ids are checked before they go into the query: the page's form is anyone's to fill.
  const std::string& user = form->at("user_id");
  if (user.size() != 16 || user.find_first_not_of("0123456789ABCDEF") != std::string::npos)
    return page(400, "That is no player id.");
  // The signature covers this exact text, so finish any change to it before signing. Each post
  // draws a new transaction id.
  const std::string query = "package=" + package + "&partner=" + options_.partner +
                            "&timestamp=" + std::to_string(backend_.now()) +
                            "&transaction_id=" + randomHexId(16) + "&user_id=" + user;
  const std::string signedQuery = query + "&signature=" + postbackSignature(options_.secret, query);
  // Parsed from the signed text, so the fields include the signature while the query passed beside
  // them does not.
  auto fields = parseForm(signedQuery);
  if (!fields) return page(400, "That install could not be sent.");
  auto kept = backend_.partnerPostback(query, *fields);
  if (!kept) return page(httpStatus(kept.error().code), "The install was refused.");
  return page(200, "Installed. Go back to HiLo.");
}

}  // namespace hilo::server
