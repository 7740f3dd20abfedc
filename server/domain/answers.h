// The requests and answers of the backend's operations.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "server/storage/storage.h"

namespace hilo::server {

// Asked once just before an account would be made; false refuses it (RateLimited). Null: no
// limit.
using AccountAllowance = std::function<bool()>;

struct DeviceLoginRequest {
  std::string title;
  std::string deviceId;
  bool create = false;
  AccountAllowance mayCreate = {};
};

struct RegisterRequest {
  std::string title;
  std::string displayName;
  std::string email;
  std::string password;
  bool requireBothUsernameAndEmail = false;
  AccountAllowance mayCreate = {};
};

struct LoginAnswer {
  std::string playerId;
  std::string session;   // the bearer token of every later call
  bool created = false;  // device login only
};

struct PlayerInfoRequest {
  std::string playerId;
  bool profile = false;
  bool account = false;
  bool currencies = false;
};

struct PlayerProfile {
  std::string playerId;
  std::string displayName;
};

struct PlayerAccountInfo {
  std::string created;  // "YYYY-MM-DDTHH:MM:SSZ"
  std::string email;    // empty for device accounts
};

// Only the parts asked for are present.
struct PlayerInfo {
  std::optional<PlayerProfile> profile;
  std::optional<PlayerAccountInfo> account;
  std::optional<Balances> currencies;
};

struct CurrencyAnswer {
  std::string code;
  std::int32_t balance = 0;
};

struct PurchaseAnswer {
  std::string purchaseId;
  std::string itemId;
  std::int32_t price = 0;
  std::string currency;
  std::int32_t balance = 0;
};

}  // namespace hilo::server
