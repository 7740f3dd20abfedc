// A stand-in install partner for local play and tests: its app pages install an app by sending
// the game server a postback signed the way a real partner signs it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "server/api/http_types.h"
#include "server/domain/backend.h"

namespace hilo::server {

struct PartnerStandInOptions {
  std::string partner = "standin";
  std::string secret;  // its postback secret: a setting, never built in or logged
};

// POST /partners/apps/PACKAGE/install (form: user_id): the partner attributes an install of
// PACKAGE to the player and delivers its signed postback to the server's own postback route;
// the answer is a small page saying how that went.
class PartnerStandIn {
 public:
  PartnerStandIn(Backend& backend, PartnerStandInOptions options)
      : backend_(backend), options_(std::move(options)) {}
  // Null for a path that is no install of a package.
  std::optional<HttpResponse> handle(const HttpRequest& request, std::string_view path);

 private:
  Backend& backend_;
  PartnerStandInOptions options_;
};

}  // namespace hilo::server
