/*
 * Maps each protocol error code to the name sent to clients and to the HTTP status of the answer.
 * The two switches are independent and share no table, so a new code needs a case in both. Neither
 * has a default label, which lets a compiler with switch warnings on point out an enumerator left
 * unhandled. Several codes share a status, so the status alone does not tell them apart.
 */
#include "server/core/error.h"

namespace hilo::server {

std::string_view errorName(ErrorCode code) {
  switch (code) {
    case ErrorCode::InvalidRequest:
      return "InvalidRequest";
    case ErrorCode::NotAuthenticated:
      return "NotAuthenticated";
    case ErrorCode::Forbidden:
      return "Forbidden";
    case ErrorCode::InvalidTitle:
      return "InvalidTitle";
    case ErrorCode::AccountNotFound:
      return "AccountNotFound";
    case ErrorCode::InvalidCredentials:
      return "InvalidCredentials";
    case ErrorCode::EmailAddressNotAvailable:
      return "EmailAddressNotAvailable";
    case ErrorCode::CurrencyNotFound:
      return "CurrencyNotFound";
    case ErrorCode::BalanceOutOfRange:
      return "BalanceOutOfRange";
    case ErrorCode::ItemNotFound:
      return "ItemNotFound";
    case ErrorCode::WrongPrice:
      return "WrongPrice";
    case ErrorCode::InsufficientFunds:
      return "InsufficientFunds";
    case ErrorCode::PayloadTooLarge:
      return "PayloadTooLarge";
    case ErrorCode::RateLimited:
      return "RateLimited";
    case ErrorCode::ServiceUnavailable:
      return "ServiceUnavailable";
    case ErrorCode::NotFound:
      return "NotFound";
    case ErrorCode::NoPurchaseToPayOut:
      return "NoPurchaseToPayOut";
    case ErrorCode::IdempotencyKeyReused:
      return "IdempotencyKeyReused";
    case ErrorCode::CreditRefused:
      return "CreditRefused";
    case ErrorCode::PayoutIsFinal:
      return "PayoutIsFinal";
    case ErrorCode::PayoutNotApproved:
      return "PayoutNotApproved";
    case ErrorCode::PayoutDoesNotMatchPurchase:
      return "PayoutDoesNotMatchPurchase";
    case ErrorCode::PlayerBanned:
      return "PlayerBanned";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer. The name
  // agrees with the 503 that httpStatus falls back to.
  return "ServiceUnavailable";
}

int httpStatus(ErrorCode code) {
  switch (code) {
    case ErrorCode::InvalidRequest:
      return 400;
    case ErrorCode::NotAuthenticated:
      return 401;
    case ErrorCode::Forbidden:
      return 403;
    case ErrorCode::InvalidTitle:
      return 400;
    case ErrorCode::AccountNotFound:
      return 404;
    case ErrorCode::InvalidCredentials:
      return 401;
    case ErrorCode::EmailAddressNotAvailable:
      return 409;
    case ErrorCode::CurrencyNotFound:
      return 400;
    case ErrorCode::BalanceOutOfRange:
      return 409;
    case ErrorCode::ItemNotFound:
      return 404;
    case ErrorCode::WrongPrice:
      return 409;
    case ErrorCode::InsufficientFunds:
      return 409;
    case ErrorCode::PayloadTooLarge:
      return 413;
    case ErrorCode::RateLimited:
      return 429;
    case ErrorCode::ServiceUnavailable:
      return 503;
    case ErrorCode::NotFound:
      return 404;
    // Conflicts with the present state, answered like WrongPrice and InsufficientFunds above; the
    // name tells the client which one it met.
    case ErrorCode::NoPurchaseToPayOut:
    case ErrorCode::IdempotencyKeyReused:
    case ErrorCode::PayoutIsFinal:
    case ErrorCode::PayoutNotApproved:
    case ErrorCode::PayoutDoesNotMatchPurchase:
      return 409;
    // 403 rather than 401, because 401 asks for credentials while these refuse the request itself.
    case ErrorCode::CreditRefused:
    case ErrorCode::PlayerBanned:
      return 403;
  }
  return 503;
}

}  // namespace hilo::server
