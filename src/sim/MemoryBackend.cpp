/*
 * Answers the game's backend requests by running the server's rules in process, on simulated time.
 * Requests pass through call(), some by way of login() or change(): it logs them, lets control
 * choose their fate, runs the rule and gives control the answer to deliver. The session is shared
 * state: a login's answer stores it and later requests read it when their rule runs. The functions
 * from deviceAccount on go straight to the rules or the storage, with no event, no simulated
 * failure and a direct return value.
 */
#include "sim/MemoryBackend.h"

#include <cmath>

#include "server/domain/validation.h"

namespace hilo::sim {

namespace {

server::BackendOptions simOptions() {
  server::BackendOptions o;
  o.passwordCost = server::PasswordCost::Minimum;  // scenarios register many accounts
  // Scenarios move the clock by days (`away`, `backend time`); a run keeps its login.
  o.sessionTtlSeconds = 0;
  return o;
}

platform::BackendError errorOf(const server::Error& e) {
  return {std::string(server::errorName(e.code)), e.message};
}

// Joins the operation's name and arguments with spaces and puts *** in place of the argument at
// index secret. An index of -1 equals no position, so nothing is masked.
std::string joined(BackendOp op, const std::vector<std::string>& args, int secret) {
  std::string text = backendOpName(op);
  for (int i = 0; i < static_cast<int>(args.size()); ++i)
    text += " " + (i == secret ? std::string("***") : args[static_cast<std::size_t>(i)]);
  return text;
}

// The argument of each operation that is a password, hidden in traces.
int secretArgument(BackendOp op) {
  // The indexes follow the argument lists built in loginWithEmail and registerUser, where the
  // title is argument 0. For title, email, password the password is 2; the display name in
  // registerUser moves it to 3. Reordering those lists without changing these numbers would put
  // the password into the event log.
  if (op == BackendOp::loginWithEmail) return 2;
  if (op == BackendOp::registerUser) return 3;
  return -1;
}

platform::LoginResult loginResult(const server::LoginAnswer& a) {
  return {a.playerId, a.created};
}

}  // namespace

server::UnixSeconds MemoryBackend::ServerClock::now() const {
  // Rounds down to whole seconds, so 12.9 reads as 12 and the server's second changes only once it
  // is complete.
  return static_cast<server::UnixSeconds>(std::floor(clock_.utc));
}

MemoryBackend::MemoryBackend(const SimClock& clock, EventLog& events)
    : events_(events), clock_(clock), rules_(storage_, titles_, clock_, simOptions()) {}

// The rule runs during this call, while its outcome travels in the deliver closure. A change to
// balances or accounts is therefore in force before the game hears of it, and it stays even if the
// owner is gone by then. Either value is set or error is filled, which later selects the one
// callback to run.
template <class T, class Run>
void MemoryBackend::call(BackendOp op, std::vector<std::string> args, platform::LifetimeToken owner,
                         Run run, platform::OnSuccess<T> success, platform::OnFailure failure,
                         std::function<void()> arrived) {
  // Must come before record(), which takes the arguments by move. The request is thus logged
  // whatever its fate.
  events_.add("call", joined(op, args, secretArgument(op)));
  const auto fate = control.record(op, std::move(args));
  std::optional<T> value;
  platform::BackendError error;
  // Neither failing fate calls run(), so the server's state stays as it was. A refusal by the
  // rules takes the last branch instead and carries the server's own error name.
  if (fate == BackendControl::Fate::Unreachable) {
    error = {"ConnectionFailed", "the backend could not be reached"};
  } else if (fate == BackendControl::Fate::Failed) {
    error = {"ServiceUnavailable", "the backend is unavailable; nothing was changed"};
  } else {
    server::Result<T> r = run();
    if (r)
      value = std::move(r).value();
    else
      error = errorOf(r.error());
  }
  // Holds everything the answer needs by value, since the locals of call() may be gone when it
  // runs. Only the backend is held by plain pointer, so it must outlive its pending answers.
  auto deliver = [this, op, owner = std::move(owner), value = std::move(value),
                  error = std::move(error), success = std::move(success),
                  failure = std::move(failure), arrived = std::move(arrived)] {
    // Logging and arrived come before the owner check: an answer reaches the client even when its
    // requester no longer exists. Only the two callbacks depend on the owner.
    events_.add("answer", std::string(backendOpName(op)) + " " + (value ? "ok" : error.code));
    if (arrived) arrived();
    if (owner.expired()) return;
    if (value && success) success(*value);
    if (!value && failure) failure(error);
  };
  control.answer(op, std::move(deliver), post);
}

// Wraps a login rule so that its session is split from the result the game receives. The rule
// yields the session while call() runs, but session_ changes only on delivery; a request made in
// between still goes out under the previous session.
template <class Run>
void MemoryBackend::login(BackendOp op, std::vector<std::string> args,
                          platform::LifetimeToken owner, Run run,
                          platform::OnSuccess<platform::LoginResult> success,
                          platform::OnFailure failure) {
  // Shared by two closures that run at different times: opened fills it, learn reads it when the
  // answer arrives.
  auto session = std::make_shared<std::string>();
  auto opened = [run, session]() -> server::Result<platform::LoginResult> {
    server::Result<server::LoginAnswer> r = run();
    // A refused login leaves the shared text empty, and so does a simulated failure, which never
    // gets here. learn then keeps the session the client already had.
    if (!r) return r.error();
    *session = r->session;
    return loginResult(*r);
  };
  // As over HTTP, the client learns the session with the answer, whoever awaits it.
  auto learn = [this, session] {
    if (!session->empty()) session_ = *session;
  };
  // learn is passed as arrived, which runs before success, so a request made from the success
  // callback already uses the new session.
  call<platform::LoginResult>(op, std::move(args), std::move(owner), opened, std::move(success),
                              std::move(failure), learn);
}

void MemoryBackend::loginWithDeviceId(platform::LifetimeToken owner, std::string deviceId,
                                      bool createAccount,
                                      platform::OnSuccess<platform::LoginResult> success,
                                      platform::OnFailure failure) {
  login(
      BackendOp::loginWithDeviceId, {title_, deviceId, createAccount ? "true" : "false"},
      std::move(owner),
      [this, deviceId, createAccount] {
        return rules_.loginWithDevice({title_, deviceId, createAccount});
      },
      std::move(success), std::move(failure));
}

void MemoryBackend::loginWithEmail(platform::LifetimeToken owner, std::string email,
                                   std::string password,
                                   platform::OnSuccess<platform::LoginResult> success,
                                   platform::OnFailure failure) {
  login(
      BackendOp::loginWithEmail, {title_, email, password}, std::move(owner),
      [this, email, password] { return rules_.loginWithEmail(title_, email, password); },
      std::move(success), std::move(failure));
}

void MemoryBackend::registerUser(platform::LifetimeToken owner, std::string displayName,
                                 std::string email, std::string password,
                                 bool requireBothUsernameAndEmail,
                                 platform::OnSuccess<platform::LoginResult> success,
                                 platform::OnFailure failure) {
  server::RegisterRequest request{title_, displayName, email, password,
                                  requireBothUsernameAndEmail};
  // The password has to stay at index 3 of this list, where secretArgument expects it.
  login(
      BackendOp::registerUser,
      {title_, displayName, email, password, requireBothUsernameAndEmail ? "true" : "false"},
      std::move(owner), [this, request] { return rules_.registerUser(request); },
      std::move(success), std::move(failure));
}

void MemoryBackend::getPlayerInfo(platform::LifetimeToken owner, std::string playerId,
                                  platform::OnSuccess<platform::PlayerInfo> success,
                                  platform::OnFailure failure) {
  // The id is captured by copy, because the same string is also listed as an argument of the
  // request.
  auto run = [this, playerId]() -> server::Result<platform::PlayerInfo> {
    auto r = rules_.playerInfo(session_, {playerId, true, true, true});
    if (!r) return r.error();
    platform::PlayerInfo info;
    // Each part of the answer is optional. One the rules leave out keeps the defaults of
    // PlayerInfo; in particular, the requested id is not filled in when the profile is absent.
    if (r->profile) {
      info.playerId = r->profile->playerId;
      info.displayName = r->profile->displayName;
    }
    if (r->account) {
      info.created = r->account->created;
      info.email = r->account->email;
    }
    if (r->currencies) info.currencies.insert(r->currencies->begin(), r->currencies->end());
    return info;
  };
  call<platform::PlayerInfo>(BackendOp::getPlayerInfo, {playerId}, std::move(owner), run,
                             std::move(success), std::move(failure));
}

void MemoryBackend::getInventory(platform::LifetimeToken owner,
                                 platform::OnSuccess<platform::Balances> success,
                                 platform::OnFailure failure) {
  // No player is named in the request: the rules are given just the session.
  auto run = [this]() -> server::Result<platform::Balances> {
    auto r = rules_.inventory(session_);
    if (!r) return r.error();
    return platform::Balances(r->begin(), r->end());
  };
  call<platform::Balances>(BackendOp::getInventory, {}, std::move(owner), run, std::move(success),
                           std::move(failure));
}

// The operation selects both what is recorded and which rule runs. Anything other than addCurrency
// subtracts, so callers must pass one of the two currency operations. The key reaches the rule but
// is left out of the recorded arguments, so a trace shows only code and amount.
void MemoryBackend::change(BackendOp op, platform::LifetimeToken owner, std::string code,
                           int amount, platform::OnSuccess<platform::CurrencyResult> success,
                           platform::OnFailure failure, std::string key) {
  auto run = [this, op, code, amount, key]() -> server::Result<platform::CurrencyResult> {
    auto r = op == BackendOp::addCurrency ? rules_.addCurrency(session_, code, amount, key)
                                          : rules_.subtractCurrency(session_, code, amount, key);
    if (!r) return r.error();
    return platform::CurrencyResult{r->code, r->balance};
  };
  call<platform::CurrencyResult>(op, {code, std::to_string(amount)}, std::move(owner), run,
                                 std::move(success), std::move(failure));
}

void MemoryBackend::changeCurrencyOnce(platform::LifetimeToken owner, std::string code, int amount,
                                       std::string idempotencyKey,
                                       platform::OnSuccess<platform::CurrencyResult> success,
                                       platform::OnFailure failure) {
  // The sign selects the operation and the rule gets the size: -25 becomes a subtraction of 25,
  // while 0 counts as an addition. Traces and simulated failures therefore see addCurrency or
  // subtractCurrency, not an operation of its own.
  change(amount >= 0 ? BackendOp::addCurrency : BackendOp::subtractCurrency, std::move(owner),
         std::move(code), amount >= 0 ? amount : -amount, std::move(success), std::move(failure),
         std::move(idempotencyKey));
}

void MemoryBackend::addCurrency(platform::LifetimeToken owner, std::string code, int amount,
                                platform::OnSuccess<platform::CurrencyResult> success,
                                platform::OnFailure failure) {
  change(BackendOp::addCurrency, std::move(owner), std::move(code), amount, std::move(success),
         std::move(failure));
}

void MemoryBackend::subtractCurrency(platform::LifetimeToken owner, std::string code, int amount,
                                     platform::OnSuccess<platform::CurrencyResult> success,
                                     platform::OnFailure failure) {
  change(BackendOp::subtractCurrency, std::move(owner), std::move(code), amount, std::move(success),
         std::move(failure));
}

void MemoryBackend::purchaseItem(platform::LifetimeToken owner, std::string itemId, int price,
                                 std::string currency,
                                 platform::OnSuccess<platform::PurchaseResult> success,
                                 platform::OnFailure failure) {
  auto run = [this, itemId, price, currency]() -> server::Result<platform::PurchaseResult> {
    // The price and currency go to the rules as the caller gave them; the result is built from the
    // rules' answer, not from the request.
    auto r = rules_.purchaseItem(session_, itemId, price, currency);
    if (!r) return r.error();
    return platform::PurchaseResult{r->purchaseId, r->itemId, r->price, r->currency, r->balance};
  };
  call<platform::PurchaseResult>(BackendOp::purchaseItem, {itemId, std::to_string(price), currency},
                                 std::move(owner), run, std::move(success), std::move(failure));
}

void MemoryBackend::getServerTime(platform::LifetimeToken owner,
                                  platform::OnSuccess<platform::TimePoint> success,
                                  platform::OnFailure failure) {
  // Needs no session, so it can succeed before a login. It reads the same clock the rules were
  // built with, so the time the game is told agrees with theirs.
  auto run = [this]() -> server::Result<platform::TimePoint> {
    return platform::TimePoint(std::chrono::seconds(clock_.now()));
  };
  call<platform::TimePoint>(BackendOp::getServerTime, {}, std::move(owner), run, std::move(success),
                            std::move(failure));
}

void MemoryBackend::getTitleSettings(platform::LifetimeToken owner,
                                     platform::OnSuccess<platform::TitleSettings> success,
                                     platform::OnFailure failure) {
  auto run = [this]() -> server::Result<platform::TitleSettings> {
    auto r = rules_.titleSettings(session_);
    if (!r) return r.error();
    return platform::TitleSettings(r->begin(), r->end());
  };
  call<platform::TitleSettings>(BackendOp::getTitleSettings, {}, std::move(owner), run,
                                std::move(success), std::move(failure));
}

// Uses a device login merely to learn the player id. The session in the answer is dropped, so the
// game's own login stays as it was. With create false, an unknown device comes back as an error.
server::Result<std::string> MemoryBackend::deviceAccount(const std::string& deviceId, bool create) {
  auto r = rules_.loginWithDevice({kTitle, deviceId, create});
  if (!r) return r.error();
  return r->playerId;
}

std::optional<std::string> MemoryBackend::emailAccount(const std::string& email) {
  auto r = storage_.findAccountByEmail(kTitle, server::normaliseEmail(email));
  // The first test covers a failed storage query, the second a query that found no account; the
  // caller cannot tell them apart.
  if (!r || !*r) return std::nullopt;
  return (*r)->playerId;
}

server::Result<std::string> MemoryBackend::createEmailAccount(const std::string& email,
                                                              const std::string& password) {
  // The display name is the part before the @. Without an @, find returns npos and substr keeps
  // the whole text.
  const std::string name = email.substr(0, email.find('@'));
  auto r = rules_.registerUser({kTitle, name, email, password, false});
  if (!r) return r.error();
  return r->playerId;
}

// Addresses the player by id and needs no session, so it works for players who are not logged in.
// The caller learns only success or the error.
server::Result<server::Done> MemoryBackend::setBalance(const std::string& playerId,
                                                       const std::string& code, int value) {
  auto r = rules_.grant(playerId, code, value);
  if (!r) return r.error();
  return server::Done{};
}

// Empty both when the rules refuse the lookup and when the player has no entry for the code. A
// caller for whom these mean zero has to say so, as the measuring drills do with value_or(0).
std::optional<int> MemoryBackend::balance(const std::string& playerId, const std::string& code) {
  auto r = rules_.playerBalances(playerId);
  if (!r) return std::nullopt;
  auto it = r->find(code);
  if (it == r->end()) return std::nullopt;
  return it->second;
}

void MemoryBackend::setSetting(const std::string& key, const std::string& value) {
  (void)rules_.setTitleSetting(kTitle, key, value);
}

// Creates the account if needed and, unlike deviceAccount, adopts the session at once instead of
// waiting for a delivered answer. On an error the previous session stays.
server::Result<std::string> MemoryBackend::signInDevice(const std::string& deviceId) {
  auto r = rules_.loginWithDevice({kTitle, deviceId, true});
  if (!r) return r.error();
  session_ = r->session;
  return r->playerId;
}

}  // namespace hilo::sim
