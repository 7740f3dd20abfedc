// The protocol's error codes and their HTTP statuses.
#pragma once

#include <string>
#include <string_view>

namespace hilo::server {

// The protocol's error names; the HTTP layer maps each to its status.
enum class ErrorCode {
  InvalidRequest,
  NotAuthenticated,
  Forbidden,
  InvalidTitle,
  AccountNotFound,
  InvalidCredentials,
  EmailAddressNotAvailable,
  CurrencyNotFound,
  BalanceOutOfRange,
  ItemNotFound,
  WrongPrice,
  InsufficientFunds,
  PayloadTooLarge,
  RateLimited,
  ServiceUnavailable,
  // Codes added after the first set; those above keep their places.
  NotFound,
  NoPurchaseToPayOut,
  IdempotencyKeyReused,
  CreditRefused,
  PayoutIsFinal,
  PlayerBanned,
  PayoutNotApproved,
  PayoutDoesNotMatchPurchase,
};

struct Error {
  ErrorCode code;
  std::string message;
};

// The NAME sent in {"error": NAME}.
std::string_view errorName(ErrorCode code);

// The HTTP status of an error.
int httpStatus(ErrorCode code);

}  // namespace hilo::server
