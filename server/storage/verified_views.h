// Rewarded videos the ad network confirmed, what a credit may spend of them, and partner apps
// their partners confirmed installed.
#pragma once

#include <string>
#include <vector>

#include "server/core/clock.h"
#include "server/core/error.h"

namespace hilo::server {

// One confirmed view, kept under the network's transaction id so that a replayed callback
// changes nothing.
struct VerifiedView {
  std::string transactionId;
  std::string playerId;
  std::string feature;  // the game feature that asked for the video ("stamina", "bonus", ...)
  UnixSeconds time = 0;
  UnixSeconds used = 0;  // when a credit spent it; 0 while unused
};

// What a credit spends: the oldest unused view of the player for one of `features` that is no
// older than `notBefore`. The credit's ledger row carries "view:" and the view's transaction id.
struct ViewClaim {
  std::vector<std::string> features;
  UnixSeconds notBefore = 0;
};

// The ledger ref of a credit paid by a verified view.
inline std::string viewRef(const std::string& transactionId) {
  return "view:" + transactionId;
}

// One install a partner's signed postback confirmed, kept under the partner's transaction id.
struct PartnerInstall {
  std::string transactionId;
  std::string playerId;
  std::string partner;
  std::string package;  // the partner app's package id
  UnixSeconds time = 0;
};

// How many views and installs a player has had confirmed, over all time.
struct ConfirmedCounts {
  std::int64_t views = 0;
  std::int64_t installs = 0;
};

// The claim's features as one comma-separated text (feature names hold no comma).
inline std::string joinFeatures(const ViewClaim& claim) {
  std::string out;
  for (const auto& f : claim.features) out += (out.empty() ? "" : ",") + f;
  return out;
}

// What a store answers for a credit that needs a view when none is left to spend.
inline Error noViewToSpend() {
  return Error{ErrorCode::CreditRefused, "no verified view of that video is left to spend"};
}

}  // namespace hilo::server
