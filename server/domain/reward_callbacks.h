// The ad network's signed reward callbacks: the network's keys, the check of a callback and
// the view it confirms.
//
// A callback is a GET whose query ends in "&signature=SIG&key_id=ID": SIG is the network's
// Ed25519 signature (base64url, no padding) of the query's bytes before "&signature=", exactly
// as sent, by the key ID of its published set. Its fields: user_id (the player), custom_data
// (the game feature that asked for the video), transaction_id, timestamp (Unix seconds).
#pragma once

#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "server/core/clock.h"
#include "server/core/result.h"
#include "server/storage/storage.h"

namespace hilo::server {

using PublicKey = std::array<unsigned char, 32>;

struct RewardKeyOptions {
  // Key id -> Ed25519 public key as 64 hex digits.
  std::map<std::string, std::string> keys;
  // A JSON object of the same kind, read again whenever it changes: keys rotate without a
  // restart. Empty: none.
  std::string keysFile;
  // A callback older than this is refused, and a view older than this pays nothing.
  std::int64_t windowSeconds = 3600;
};

// The network's key set: the configured keys and the file as it is at each look-up.
// Thread-safe.
class RewardKeys {
 public:
  explicit RewardKeys(RewardKeyOptions options);
  std::optional<PublicKey> find(const std::string& id);
  std::int64_t windowSeconds() const { return options_.windowSeconds; }

 private:
  void reloadLocked();

  RewardKeyOptions options_;
  std::map<std::string, PublicKey> configured_;
  std::mutex mutex_;
  std::map<std::string, PublicKey> fromFile_;
  std::string fileStamp_;  // size and change time of the file last read
};

// Key id -> key; InvalidRequest naming the first key that is not 64 hex digits.
Result<std::map<std::string, PublicKey>> parsePublicKeys(const std::map<std::string, std::string>&);

struct CallbackAnswer {
  VerifiedView view;
  bool kept = false;  // false: its transaction id was kept already, nothing changed
};

// Checks a callback (its signed part and its decoded fields) and keeps the view it confirms.
// Forbidden for a signature that fails, an unknown key id or a timestamp outside the window;
// InvalidRequest for a missing field or a feature that shows no video; AccountNotFound for a
// user id that names no player.
Result<CallbackAnswer> acceptRewardCallback(Storage& storage, RewardKeys& keys, const Clock& clock,
                                            std::string_view signedPart,
                                            const std::map<std::string, std::string>& fields);

}  // namespace hilo::server
