// The install partners' signed postbacks: a partner says which of its apps a player installed.
//
// A postback is a GET whose query ends in "&signature=HEX": HEX is the HMAC-SHA256, keyed with
// that partner's secret, of the query's bytes before "&signature=", exactly as sent. Its fields:
// partner, user_id (the player), package (the app's package id), transaction_id, timestamp
// (Unix seconds).
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "server/core/clock.h"
#include "server/core/result.h"
#include "server/storage/storage.h"

namespace hilo::server {

struct PartnerPostbackOptions {
  // Partner id -> its postback secret (at least 16 bytes): settings, never logged.
  std::map<std::string, std::string> secrets;
  // A postback older than this, or over five minutes ahead, is refused.
  std::int64_t windowSeconds = 86400;
};

struct PostbackAnswer {
  PartnerInstall install;
  bool kept = false;  // false: its transaction id was kept already, nothing changed
};

// Package ids a partner may name: letters, digits, '.', '_', '-', at most 200.
bool isPackageId(std::string_view id);

// Checks a postback and keeps the install it confirms. Forbidden for an unknown partner, a
// signature that fails or a timestamp outside the window; InvalidRequest for a missing or
// malformed field; AccountNotFound for a user id that names no player.
Result<PostbackAnswer> acceptPartnerPostback(Storage& storage,
                                             const PartnerPostbackOptions& options,
                                             const Clock& clock, std::string_view signedPart,
                                             const std::map<std::string, std::string>& fields);

// The postback's signature: lower-case hex HMAC-SHA256 of `signedPart` under `secret`.
std::string postbackSignature(std::string_view secret, std::string_view signedPart);

}  // namespace hilo::server
