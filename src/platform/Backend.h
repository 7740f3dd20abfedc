// The game backend client: the operations of the game's hosted backend. Every call takes the
// caller's lifetime token, a success handler and a failure handler; exactly one of them runs,
// on the main thread between frames (never inside the call), unless the token has expired by
// then. The client keeps the session of the latest login in memory only; the title identifier
// is a setting of the client.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/Clock.h"
#include "platform/Lifetime.h"

namespace hilo::platform {

struct BackendError {
  std::string code;  // the backend's error code, e.g. "InsufficientFunds"
  std::string message;
};

// Balances by currency code.
using Balances = std::map<std::string, int, std::less<>>;

struct LoginResult {
  std::string playerId;
  bool created = false;  // device login: the account was made by this call
};

struct PlayerInfo {
  std::string playerId;  // the profile's player id
  std::string displayName;
  std::string created;  // account creation, "YYYY-MM-DDTHH:MM:SSZ"
  std::string email;    // empty for device accounts
  Balances currencies;
};

struct CurrencyResult {
  std::string code;
  int balance = 0;  // after the change
};

struct PurchaseResult {
  std::string purchaseId;
  std::string itemId;
  int price = 0;
  std::string currency;
  int balance = 0;  // of the currency, after the purchase
};

// The title's remote settings: key -> text, set by the operator without a release.
using TitleSettings = std::map<std::string, std::string, std::less<>>;

template <class T>
using OnSuccess = std::function<void(const T&)>;
using OnFailure = std::function<void(const BackendError&)>;

class Backend {
 public:
  virtual ~Backend() = default;

  // The title the following logins name (a setting of the scene that logs in); a session acts
  // within the title of its login.
  virtual void setTitleId(std::string titleId) = 0;

  virtual void loginWithDeviceId(LifetimeToken owner, std::string deviceId, bool createAccount,
                                 OnSuccess<LoginResult> success, OnFailure failure) = 0;
  virtual void loginWithEmail(LifetimeToken owner, std::string email, std::string password,
                              OnSuccess<LoginResult> success, OnFailure failure) = 0;
  virtual void registerUser(LifetimeToken owner, std::string displayName, std::string email,
                            std::string password, bool requireBothUsernameAndEmail,
                            OnSuccess<LoginResult> success, OnFailure failure) = 0;
  // Asks for the profile, the account info and the currency balances.
  virtual void getPlayerInfo(LifetimeToken owner, std::string playerId,
                             OnSuccess<PlayerInfo> success, OnFailure failure) = 0;
  // Every currency of the title.
  virtual void getInventory(LifetimeToken owner, OnSuccess<Balances> success,
                            OnFailure failure) = 0;
  virtual void addCurrency(LifetimeToken owner, std::string code, int amount,
                           OnSuccess<CurrencyResult> success, OnFailure failure) = 0;
  virtual void subtractCurrency(LifetimeToken owner, std::string code, int amount,
                                OnSuccess<CurrencyResult> success, OnFailure failure) = 0;
  // Adds `amount` (subtracts when negative) at most once for `idempotencyKey`: the same key
  // again gets the first answer and changes nothing, so a change whose answer was lost may go
  // again.
  virtual void changeCurrencyOnce(LifetimeToken owner, std::string code, int amount,
                                  std::string idempotencyKey, OnSuccess<CurrencyResult> success,
                                  OnFailure failure) = 0;
  virtual void purchaseItem(LifetimeToken owner, std::string itemId, int price,
                            std::string currency, OnSuccess<PurchaseResult> success,
                            OnFailure failure) = 0;
  // The backend's UTC clock, whole seconds.
  virtual void getServerTime(LifetimeToken owner, OnSuccess<TimePoint> success,
                             OnFailure failure) = 0;
  // Every remote setting of the session's title (none set is an empty map).
  virtual void getTitleSettings(LifetimeToken owner, OnSuccess<TitleSettings> success,
                                OnFailure failure) = 0;
};

}  // namespace hilo::platform
