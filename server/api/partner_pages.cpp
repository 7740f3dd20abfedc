/*
 * Builds the two partner pages from the request path alone. partnerPage matches the offer path
 * whole, or takes everything after the apps prefix as a package id. page puts its arguments into
 * the HTML unescaped, so text from the path has to pass packageId first.
 */
#include "server/api/partner_pages.h"

#include <algorithm>

namespace hilo::server {

namespace {

constexpr std::string_view kOffer = "/partners/offer";
constexpr std::string_view kApps = "/partners/apps/";

std::string page(std::string_view title, std::string_view body) {
  return "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>" + std::string(title) +
         "</title></head>\n<body>\n<h1>" + std::string(title) + "</h1>\n" + std::string(body) +
         "</body></html>\n";
}

// Package ids are echoed into the page, so only their own characters pass.
bool packageId(std::string_view id) {
  // Neither '/' nor HTML's special characters pass, so a path ending in "/install" gets no page
  // here.
  return !id.empty() && id.size() <= 200 && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  });
}

}  // namespace

std::optional<std::string> partnerPage(std::string_view path) {
  if (path == kOffer)
    return page("HiLo partner offer",
                "<p>Thanks for visiting our partner. Take your time here, then go back to "
                "HiLo to collect your coins.</p>\n");
  // substr stops at the end of a shorter path, which then compares unequal and does not throw.
  if (path.substr(0, kApps.size()) != kApps) return std::nullopt;
  const std::string_view id = path.substr(kApps.size());
  if (!packageId(id)) return std::nullopt;
  // The form posts to the path PartnerStandIn::handle accepts, and its field must stay named
  // user_id.
  return page("HiLo partner app",
              "<p>Partner app <code>" + std::string(id) +
                  "</code>.</p>\n<p>Install it, then go back to HiLo. On a desktop, start hilo "
                  "with <code>--installed " +
                  std::string(id) +
                  "</code> to report it installed; where the server runs the stand-in partner, "
                  "install it here:</p>\n<form method=\"post\" action=\"/partners/apps/" +
                  std::string(id) +
                  "/install\"><label>Your player id <input name=\"user_id\" "
                  "maxlength=\"16\"></label> <button>Install</button></form>\n");
}

}  // namespace hilo::server
