/*
 * Verifies a partner's signed install postback and stores the install it reports. The signature
 * comes first, computed over the bytes in `signedPart` rather than over the parsed fields; the
 * remaining fields, the timestamp and the player are looked at only once it matches. The insert is
 * the last step, so a refused postback stores no install, and a repeated one is answered as a
 * success that kept nothing new.
 */
#include "server/domain/partner_postbacks.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>

#include "server/domain/secrets.h"
#include "server/domain/signed_fields.h"
#include "server/domain/validation.h"

namespace hilo::server {

bool isPackageId(std::string_view id) {
  // The ranges are spelled out, so the answer does not depend on the locale as isalnum() would.
  return !id.empty() && id.size() <= 200 && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  });
}

std::string postbackSignature(std::string_view secret, std::string_view signedPart) {
  crypto_auth_hmacsha256_state state;
  // The init/update/final form takes a key of any length, where the one-call
  // crypto_auth_hmacsha256() expects a fixed 32 bytes.
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(secret.data()),
                              secret.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(signedPart.data()),
                                signedPart.size());
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_final(&state, mac);
  // Two digits for each of the 32 MAC bytes and the closing zero, 65 chars in all; the zero lets
  // the array be returned as a string.
  char hex[2 * sizeof mac + 1];
  sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
  return hex;
}

Result<PostbackAnswer> acceptPartnerPostback(Storage& storage,
                                             const PartnerPostbackOptions& options,
                                             const Clock& clock, std::string_view signedPart,
                                             const std::map<std::string, std::string>& fields) {
  const std::string* partner = signedField(fields, "partner");
  const std::string* signature = signedField(fields, "signature");
  if (partner == nullptr || signature == nullptr)
    return fail(ErrorCode::InvalidRequest, "the postback carries no partner and signature");
  // The partner name is still unproven here: it only picks the secret under which the signature
  // must then match.
  auto secret = options.secrets.find(*partner);
  if (secret == options.secrets.end())
    return fail(ErrorCode::Forbidden, "the postback's partner is not one of the game's");
  if (!equalSecret(postbackSignature(secret->second, signedPart), *signature))
    return fail(ErrorCode::Forbidden, "the postback's signature does not verify");

  const std::string* user = signedField(fields, "user_id");
  const std::string* package = signedField(fields, "package");
  const std::string* transaction = signedField(fields, "transaction_id");
  const std::string* timestamp = signedField(fields, "timestamp");
  if (user == nullptr || package == nullptr || transaction == nullptr || timestamp == nullptr)
    return fail(ErrorCode::InvalidRequest,
                "the postback needs user_id, package, transaction_id and timestamp");
  if (!isPackageId(*package)) return fail(ErrorCode::InvalidRequest, "package is no package id");
  if (transaction->size() > 128 || !isValidUtf8(*transaction))
    return fail(ErrorCode::InvalidRequest, "transaction_id must be 1 to 128 bytes of UTF-8");
  auto sender =
      checkTimeAndPlayer(storage, clock, options.windowSeconds, *timestamp, *user, "postback");
  if (!sender) return sender.error();
  // The install carries the server's time; the partner's timestamp serves only the check above.
  const UnixSeconds now = clock.now();

  // Partner "p1" with transaction "77" is stored under "p1:77".
  PostbackAnswer answer;
  // Kept under the partner's own id space: two partners may use the same transaction id.
  answer.install = PartnerInstall{*partner + ":" + *transaction, *user, *partner, *package, now};
  auto kept = storage.insertPartnerInstall(answer.install);
  if (!kept) return kept.error();
  answer.kept = *kept;
  return answer;
}

}  // namespace hilo::server
