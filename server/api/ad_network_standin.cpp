/*
 * Plays a rewarded-video network inside the server: a started view waits in memory, and its
 * completion becomes a signed query handed straight to the Backend. start() puts a View in views_
 * and complete() takes it out, both under mutex_, while signing and the Backend call run after the
 * lock is released. The constructor derives secret_ before a route can use it, and nothing changes
 * it later, so signedCallback() reads it without the lock. The routes hold a plain pointer to this
 * object, which must outlive the table.
 */
#include "server/api/ad_network_standin.h"

#include <sodium.h>

#include <cctype>
#include <stdexcept>

#include "server/api/form.h"
#include "server/domain/secrets.h"

namespace hilo::server {

namespace {

using nlohmann::json;

// Views started but never completed are forgotten past this many.
constexpr std::size_t kMostPlaying = 10000;

// The size is checked before decoding and the decoded length after it, so 64 characters with a
// non-hex one among them are refused. On false the seed may be partly written and must not be
// used.
bool seedOf(const std::string& hex, unsigned char (&seed)[crypto_sign_SEEDBYTES]) {
  std::size_t length = 0;
  return hex.size() == 2 * crypto_sign_SEEDBYTES &&
         sodium_hex2bin(seed, sizeof seed, hex.data(), hex.size(), nullptr, &length, nullptr) ==
             0 &&
         length == sizeof seed;
}

// Percent-encodes a query value: "a&b" becomes "a%26b". The loop takes unsigned bytes, so one
// above 127 still indexes the hex table within 0 to 15.
std::string encoded(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

std::string standInPublicKey(const std::string& seedHex) {
  unsigned char seed[crypto_sign_SEEDBYTES];
  // sodium_init() gives 1 when it has run before, so only a negative result is a failure.
  if (sodium_init() < 0 || !seedOf(seedHex, seed)) return "";
  unsigned char pub[crypto_sign_PUBLICKEYBYTES];
  unsigned char sec[crypto_sign_SECRETKEYBYTES];
  crypto_sign_seed_keypair(pub, sec, seed);
  sodium_memzero(sec, sizeof sec);
  char hex[2 * sizeof pub + 1];
  sodium_bin2hex(hex, sizeof hex, pub, sizeof pub);
  return hex;
}

AdNetworkStandIn::AdNetworkStandIn(Backend& backend, AdNetworkStandInOptions options)
    : backend_(backend), options_(std::move(options)) {
  unsigned char seed[crypto_sign_SEEDBYTES];
  if (sodium_init() < 0 || !seedOf(options_.seedHex, seed))
    throw std::invalid_argument("the stand-in ad network's seed must be 64 hex digits");
  unsigned char pub[crypto_sign_PUBLICKEYBYTES];
  crypto_sign_seed_keypair(pub, secret_, seed);
  sodium_memzero(seed, sizeof seed);
  // Nothing reads the seed's text once secret_ is derived.
  options_.seedHex.clear();
}

void AdNetworkStandIn::addRoutes(RouteTable& routes) {
  routes[{"POST", "/adnet/v1/views/start"}] = [this](const HttpRequest& r, std::string_view) {
    return start(r);
  };
  routes[{"POST", "/adnet/v1/views/complete"}] = [this](const HttpRequest& r, std::string_view) {
    return complete(r);
  };
}

HttpResponse AdNetworkStandIn::start(const HttpRequest& request) {
  auto form = parseForm(request.body);
  if (!form) return errorResponse(form.error());
  const auto id = form->find("view_id");
  const auto user = form->find("user_id");
  const auto feature = form->find("custom_data");
  if (id == form->end() || user == form->end() || feature == form->end() || id->second.empty() ||
      id->second.size() > 64)
    return errorResponse(
        fail(ErrorCode::InvalidRequest, "a view needs view_id, user_id and custom_data"));
  std::lock_guard lock(mutex_);
  // Keeps the map to 10000 views. The one dropped is the first by view id, the map's order, not by
  // age.
  if (views_.size() >= kMostPlaying) views_.erase(views_.begin());
  // emplace() leaves an existing entry alone, so starting an id twice cannot reset its clock.
  if (!views_
           .emplace(id->second,
                    View{user->second, feature->second, std::chrono::steady_clock::now()})
           .second)
    return errorResponse(fail(ErrorCode::InvalidRequest, "that view id is playing already"));
  return jsonResponse(json{{"ok", true}});
}

HttpResponse AdNetworkStandIn::complete(const HttpRequest& request) {
  auto form = parseForm(request.body);
  if (!form) return errorResponse(form.error());
  const auto id = form->find("view_id");
  if (id == form->end()) return errorResponse(fail(ErrorCode::InvalidRequest, "no view_id"));
  View view;
  {
    std::lock_guard lock(mutex_);
    auto it = views_.find(id->second);
    if (it == views_.end()) return errorResponse(fail(ErrorCode::NotFound, "no such view playing"));
    const std::chrono::duration<double> played =
        std::chrono::steady_clock::now() - it->second.started;
    // An early call leaves the view in place: at 3 of 5 seconds it is refused, and the same id can
    // complete later.
    if (played.count() < options_.videoSeconds)
      return errorResponse(fail(ErrorCode::Forbidden, "the video was closed before its end"));
    view = it->second;
    // Found, timed and removed under one lock, so two simultaneous calls cannot both complete a
    // view. It is not put back if the callback then fails.
    views_.erase(it);
  }
  const std::string query = signedCallback(view);
  auto fields = parseForm(query);
  if (!fields) return errorResponse(fields.error());
  // The signed part ends before "&signature=". encoded() turns each & inside a value into %26, so
  // the first match is the real separator.
  auto kept = backend_.rewardCallback(std::string_view(query).substr(0, query.find("&signature=")),
                                      *fields);
  if (!kept) return errorResponse(kept.error());
  return jsonResponse(json{{"ok", true}, {"kept", kept->kept}});
}

std::string AdNetworkStandIn::signedCallback(const View& view) {
  const std::string query =
      "ad_network=standin&custom_data=" + encoded(view.feature) +
      "&reward_amount=1&reward_item=reward&timestamp=" + std::to_string(backend_.now()) +
      "&transaction_id=" + randomHexId(16) + "&user_id=" + encoded(view.user);
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(query.data()),
                       query.size(), secret_);
  // 64 signature bytes make 86 characters, plus the terminator. The URL-safe alphabet without
  // padding needs no percent-encoding.
  char text[sodium_base64_ENCODED_LEN(crypto_sign_BYTES, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
  sodium_bin2base64(text, sizeof text, sig, sizeof sig, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  return query + "&signature=" + text + "&key_id=" + encoded(options_.keyId);
}

}  // namespace hilo::server
