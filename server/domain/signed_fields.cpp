/*
 * Looks up the fields of a signed call and checks its timestamp, then its player, stopping at the
 * first failure; storage is asked only once the cheaper checks pass.
 */
#include "server/domain/signed_fields.h"

#include <charconv>

#include "server/domain/validation.h"

namespace hilo::server {

namespace {

// A call may come a little before the server's clock says it could.
constexpr std::int64_t kClockSkew = 300;

}  // namespace

const std::string* signedField(const std::map<std::string, std::string>& fields, const char* name) {
  auto it = fields.find(name);
  return it == fields.end() || it->second.empty() ? nullptr : &it->second;
}

Result<Done> checkTimeAndPlayer(Storage& storage, const Clock& clock, std::int64_t windowSeconds,
                                const std::string& timestamp, const std::string& user,
                                const std::string& what) {
  std::int64_t at = 0;
  const auto* end = timestamp.data() + timestamp.size();
  // Trailing text, as in "12x", stops the parse before the end and is refused.
  if (std::from_chars(timestamp.data(), end, at).ptr != end)
    return fail(ErrorCode::InvalidRequest, "timestamp must be Unix seconds");
  const UnixSeconds now = clock.now();
  // With a window of 3600 and the clock at 10000, timestamps from 6400 to 10300 pass, both ends
  // included.
  if (at < now - windowSeconds || at > now + kClockSkew)
    return fail(ErrorCode::Forbidden, "the " + what + " is outside its time window");
  if (!isPlayerId(user)) return fail(ErrorCode::InvalidRequest, "user_id is no player id");
  auto account = storage.findAccount(user);
  if (!account) return account.error();
  // The outer result carries a storage failure; an empty optional inside it means an unknown
  // player.
  if (!account->has_value()) return fail(ErrorCode::AccountNotFound, "user_id names no player");
  return Done{};
}

}  // namespace hilo::server
