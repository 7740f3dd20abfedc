// Calls that change balances or store payouts may carry an idempotency key: the first call with
// a key makes its change and keeps its answer in the same storage transaction; a later call of
// the same player with that key gets the kept answer and changes nothing. An error answer of a
// call that changed nothing is kept too, except ServiceUnavailable (nothing was decided).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "server/domain/answers.h"
#include "server/storage/storage.h"

namespace hilo::server {

// 1 to 64 printable ASCII bytes.
bool isValidIdempotencyKey(std::string_view key);

std::string keptText(const CurrencyAnswer& a);
std::string keptText(const PurchaseAnswer& a);
std::string keptText(const PayoutRecord& a);
std::string keptText(const Error& e);
// False when the text is not such an answer.
bool fromKeptText(const std::string& text, CurrencyAnswer& out);
bool fromKeptText(const std::string& text, PurchaseAnswer& out);
bool fromKeptText(const std::string& text, PayoutRecord& out);
// The kept error, if the text holds one.
bool keptError(const std::string& text, Error& out);

// Runs `write` at most once for (playerId, key). An empty key runs it unkeyed. `make` builds the
// answer from what the write produced (it runs inside the write's transaction).
template <typename T>
Result<T> once(Storage& storage, const std::string& playerId, std::string_view key,
               const std::string& operation, const std::function<T(const WriteOutcome&)>& make,
               const std::function<Result<T>(const KeyedWrite*)>& write, UnixSeconds now);

}  // namespace hilo::server

#include "server/domain/idempotency_once.h"
