/*
 * Turns a rewarded-video callback into a stored view once its Ed25519 signature has been verified.
 * The key id selects a public key, first among the configured ones and then in a key file that is
 * read again when its stamp changes. The signature is checked over the raw signed bytes, and the
 * decoded fields are read for their meaning after that. Storage decides last whether the view is
 * new, so a refused callback stores nothing.
 */
#include "server/domain/reward_callbacks.h"

#include <sodium.h>
#include <sys/stat.h>

#include <spdlog/spdlog.h>
#include <algorithm>
#include <charconv>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "server/domain/rewarded_videos.h"
#include "server/domain/signed_fields.h"
#include "server/domain/validation.h"

namespace hilo::server {

namespace {

std::optional<PublicKey> hexKey(const std::string& hex) {
  PublicKey key{};
  std::size_t length = 0;
  // Exactly 64 digits fill the 32-byte key; a shorter text would decode to fewer bytes and leave
  // zeros at the end.
  if (hex.size() != 64 ||
      sodium_hex2bin(key.data(), key.size(), hex.data(), hex.size(), nullptr, &length, nullptr) !=
          0 ||
      length != key.size())
    return std::nullopt;
  return key;
}

// A file that cannot be examined gives the empty stamp, which is also the stamp before the first
// read, so a file absent from the start is not opened.
std::string fileStamp(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return "";
  return std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec);
}

// Spaces, control bytes and bytes of 128 and above fail, whether char is signed or not.
bool printable(const std::string& text, std::size_t most) {
  return !text.empty() && text.size() <= most &&
         std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 127; });
}

}  // namespace

// All or nothing: one bad entry fails the whole set, so callers never get a partial one.
Result<std::map<std::string, PublicKey>> parsePublicKeys(
    const std::map<std::string, std::string>& keys) {
  std::map<std::string, PublicKey> out;
  for (const auto& [id, hex] : keys) {
    auto key = hexKey(hex);
    if (!key || !printable(id, 64))
      return fail(ErrorCode::InvalidRequest,
                  "ad network key \"" + id + "\" must be 64 hex digits under a printable id");
    out[id] = *key;
  }
  return out;
}

// A bad configured key stops construction with an exception, while a bad key file is only logged.
RewardKeys::RewardKeys(RewardKeyOptions options) : options_(std::move(options)) {
  auto keys = parsePublicKeys(options_.keys);
  if (!keys) throw std::invalid_argument(keys.error().message);
  configured_ = std::move(keys).value();
}

void RewardKeys::reloadLocked() {
  const std::string stamp = fileStamp(options_.keysFile);
  if (stamp == fileStamp_) return;
  // Stored before the read, so a bad file is parsed and logged once per change, and a write during
  // the read shows as a new stamp at the next look-up.
  fileStamp_ = stamp;
  std::ifstream in(options_.keysFile);
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions off, malformed or empty text gives a discarded value that is no object. A file
  // deleted after loading ends there too, and its keys stay in use.
  auto j = nlohmann::json::parse(text.str(), nullptr, false);
  std::map<std::string, std::string> hex;
  if (j.is_object())
    for (const auto& [id, value] : j.items())
      if (value.is_string()) hex[id] = value.get<std::string>();
  auto keys = parsePublicKeys(hex);
  if (!j.is_object() || !keys) {
    // The keys read before stay: a file caught half written must not drop every key.
    spdlog::warn("event=ad_keys_unreadable file=\"{}\" detail=\"{}\"", options_.keysFile,
                 keys ? "not a JSON object of key ids" : keys.error().message);
    return;
  }
  fromFile_ = std::move(keys).value();
  spdlog::info("event=ad_keys_loaded file=\"{}\" keys={}", options_.keysFile, fromFile_.size());
}

std::optional<PublicKey> RewardKeys::find(const std::string& id) {
  // No lock is needed here, as these keys do not change after construction; they also win over a
  // file key of the same id.
  if (auto it = configured_.find(id); it != configured_.end()) return it->second;
  if (options_.keysFile.empty()) return std::nullopt;
  std::lock_guard lock(mutex_);
  reloadLocked();
  if (auto it = fromFile_.find(id); it != fromFile_.end()) return it->second;
  return std::nullopt;
}

Result<CallbackAnswer> acceptRewardCallback(Storage& storage, RewardKeys& keys, const Clock& clock,
                                            std::string_view signedPart,
                                            const std::map<std::string, std::string>& fields) {
  const std::string* signature = signedField(fields, "signature");
  const std::string* keyId = signedField(fields, "key_id");
  if (signature == nullptr || keyId == nullptr)
    return fail(ErrorCode::InvalidRequest, "the callback carries no signature and key_id");
  auto key = keys.find(*keyId);
  if (!key) return fail(ErrorCode::Forbidden, "the callback's key id is not one of the network's");
  unsigned char sig[crypto_sign_BYTES];
  std::size_t length = 0;
  // The decoded length must be exact, because the verification reads all 64 bytes of the buffer.
  // It covers only signedPart, so the caller must pass fields decoded from that same query.
  if (sodium_base642bin(sig, sizeof sig, signature->data(), signature->size(), nullptr, &length,
                        nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
      length != sizeof sig ||
      crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(signedPart.data()),
                                  signedPart.size(), key->data()) != 0)
    return fail(ErrorCode::Forbidden, "the callback's signature does not verify");

  // Signed by the network: from here on the fields are its word.
  const std::string* user = signedField(fields, "user_id");
  const std::string* feature = signedField(fields, "custom_data");
  const std::string* transaction = signedField(fields, "transaction_id");
  const std::string* timestamp = signedField(fields, "timestamp");
  if (user == nullptr || feature == nullptr || transaction == nullptr || timestamp == nullptr)
    return fail(ErrorCode::InvalidRequest,
                "the callback needs user_id, custom_data, transaction_id and timestamp");
  if (!printable(*transaction, 128))
    return fail(ErrorCode::InvalidRequest, "transaction_id must be 1 to 128 printable bytes");
  if (videoFeature(*feature) == nullptr)
    return fail(ErrorCode::InvalidRequest, "custom_data names no feature that shows a video");
  auto sender =
      checkTimeAndPlayer(storage, clock, keys.windowSeconds(), *timestamp, *user, "callback");
  if (!sender) return sender.error();
  const UnixSeconds now = clock.now();

  CallbackAnswer answer;
  // The view carries this server's time, not the callback's timestamp.
  answer.view = VerifiedView{*transaction, *user, *feature, now, 0};
  auto kept = storage.insertVerifiedView(answer.view);
  if (!kept) return kept.error();
  // A repeated transaction is still a success, with kept false, so a resent callback gets no
  // error.
  answer.kept = *kept;
  return answer;
}

}  // namespace hilo::server
