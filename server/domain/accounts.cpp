/*
 * Logs players in by device or e-mail and registers new ones. Each path checks the title and the
 * input first, then finds or makes the account in storage, and ends in openFor(), which opens the
 * session. Password hashing is the costly step, so it runs only while a slot from the pool is
 * held, and a request that gets none is refused.
 */
#include "server/domain/accounts.h"

#include "server/domain/validation.h"

namespace hilo::server {

namespace {

constexpr std::size_t kMaxDeviceId = 128;
// Counted in code points, while the device id and password limits count bytes.
constexpr std::size_t kMaxDisplayName = 64;
constexpr std::size_t kMinPassword = 6;
constexpr std::size_t kMaxPassword = 100;

Error tooManyAccounts() {
  return fail(ErrorCode::RateLimited,
              "too many new accounts from this address in the last hour; try again later");
}

}  // namespace

// The decoy is hashed with the same cost as new passwords, so checking against it takes about as
// long as checking a real hash made with that cost.
Accounts::Accounts(Storage& storage, const TitleRegistry& titles, const Clock& clock,
                   Sessions& sessions, PasswordCost cost, std::size_t hashSlots)
    : storage_(storage),
      titles_(titles),
      clock_(clock),
      sessions_(sessions),
      cost_(cost),
      decoyHash_(hashPassword("decoy password", cost)),
      pool_(hashSlots) {}

Result<HashSlots::Slot> Accounts::hashSlot() {
  auto slot = pool_.slotHere();
  if (!slot) return allSlotsHashing();
  return std::move(*slot);
}

Result<const Title*> Accounts::titleOf(const std::string& id) const {
  const Title* title = titles_.find(id);
  if (title == nullptr) return fail(ErrorCode::InvalidTitle, "unknown title");
  return title;
}

AccountRecord Accounts::newAccount(const Title& title) const {
  AccountRecord a;
  a.playerId = randomHexId(8);
  a.title = title.id;
  a.created = clock_.now();
  return a;
}

// Runs once the account is in storage, so a failure to open the session is returned while the
// account stays.
Result<LoginAnswer> Accounts::openFor(const AccountRecord& account, bool created) {
  auto token = sessions_.open(account);
  if (!token) return token.error();
  return LoginAnswer{account.playerId, std::move(token).value(), created};
}

Result<LoginAnswer> Accounts::loginWithDevice(const DeviceLoginRequest& request) {
  auto title = titleOf(request.title);
  if (!title) return title.error();
  if (request.deviceId.empty() || request.deviceId.size() > kMaxDeviceId)
    return fail(ErrorCode::InvalidRequest, "device_id must be 1 to 128 bytes");
  if (!isValidUtf8(request.deviceId))
    return fail(ErrorCode::InvalidRequest, "device_id must be UTF-8 without NUL");
  AccountRecord candidate = newAccount(**title);
  candidate.deviceId = request.deviceId;
  // A limited caller's allowance is spent only on an account that is made: a known device
  // logs in without asking it.
  const bool limited = request.create && request.mayCreate;
  // With no allowance to ask, this one call may both find and create. With one, it only looks, and
  // AccountNotFound leads to the question and a second call that may create.
  auto found = storage_.deviceAccount(candidate, (*title)->currencies, request.create && !limited);
  if (limited && !found && found.error().code == ErrorCode::AccountNotFound) {
    if (!request.mayCreate()) return tooManyAccounts();
    found = storage_.deviceAccount(candidate, (*title)->currencies, true);
  }
  if (!found) return found.error();
  return openFor(found->account, found->created);
}

Result<LoginAnswer> Accounts::loginWithEmail(const std::string& titleId, const std::string& email,
                                             const std::string& password) {
  auto title = titleOf(titleId);
  if (!title) return title.error();
  const std::string address = normaliseEmail(email);
  if (!isPlausibleEmail(address)) return fail(ErrorCode::InvalidRequest, "email is not valid");
  auto account = passwordAccount(titleId, address, password);
  if (!account) return account.error();
  return openFor(*account, false);
}

Result<AccountRecord> Accounts::passwordAccount(const std::string& titleId,
                                                const std::string& address,
                                                const std::string& password) {
  // Taken before the lookup because both outcomes verify one password, against the account's hash
  // or the decoy. The slot is held until the function returns.
  auto slot = hashSlot();
  if (!slot) return slot.error();
  auto found = storage_.findAccountByEmail(titleId, address);
  if (!found) return found.error();
  if (!found->has_value()) {
    verifyPassword(password, decoyHash_);
    return fail(ErrorCode::AccountNotFound, "no account with that e-mail address");
  }
  if (!verifyPassword(password, (*found)->passwordHash))
    return fail(ErrorCode::InvalidCredentials, "wrong e-mail address or password");
  return std::move(**found);
}

Result<LoginAnswer> Accounts::registerUser(const RegisterRequest& request) {
  auto title = titleOf(request.title);
  if (!title) return title.error();
  if (request.requireBothUsernameAndEmail)
    return fail(ErrorCode::InvalidRequest, "user names are not supported");
  const std::string address = normaliseEmail(request.email);
  if (!isPlausibleEmail(address)) return fail(ErrorCode::InvalidRequest, "email is not valid");
  if (request.password.size() < kMinPassword || request.password.size() > kMaxPassword)
    return fail(ErrorCode::InvalidRequest, "password must be 6 to 100 bytes");
  if (codePoints(request.displayName) > kMaxDisplayName)
    return fail(ErrorCode::InvalidRequest, "display_name is longer than 64 characters");
  // Asked after the input checks, so a malformed request spends no allowance, and before the hash,
  // so a refused caller costs no hashing. An address that insertAccount() then rejects has already
  // spent it.
  if (request.mayCreate && !request.mayCreate()) return tooManyAccounts();
  AccountRecord account = newAccount(**title);
  account.email = address;
  account.displayName = request.displayName;
  {
    // The inner block ends the slot's life right after the hash, so it is not held during the
    // insert and the opening of the session.
    auto slot = hashSlot();
    if (!slot) return slot.error();
    account.passwordHash = hashPassword(request.password, cost_);
  }
  auto stored = storage_.insertAccount(account, (*title)->currencies);
  if (!stored) return stored.error();
  return openFor(*stored, true);
}

}  // namespace hilo::server
