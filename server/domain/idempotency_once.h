// The template behind once(); included by idempotency.h.
#pragma once

namespace hilo::server {

namespace detail {

template <typename T>
Result<T> replay(const KeptAnswer& kept, const std::string& operation) {
  if (kept.operation != operation)
    return fail(ErrorCode::IdempotencyKeyReused, "that idempotency key was used for another call");
  Error error;
  if (keptError(kept.answer, error)) return error;
  T answer;
  if (!fromKeptText(kept.answer, answer))
    return fail(ErrorCode::ServiceUnavailable, "a kept answer is damaged");
  return answer;
}

}  // namespace detail

template <typename T>
Result<T> once(Storage& storage, const std::string& playerId, std::string_view key,
               const std::string& operation, const std::function<T(const WriteOutcome&)>& make,
               const std::function<Result<T>(const KeyedWrite*)>& write, UnixSeconds now) {
  if (key.empty()) return write(nullptr);
  if (!isValidIdempotencyKey(key))
    return fail(ErrorCode::InvalidRequest, "Idempotency-Key must be 1 to 64 printable ASCII bytes");
  const std::string k(key);
  auto kept = storage.keptAnswer(playerId, k);
  if (!kept) return kept.error();
  if (kept->has_value()) return detail::replay<T>(**kept, operation);
  const KeyedWrite keyed{k, operation, [&](const WriteOutcome& o) { return keptText(make(o)); }};
  auto result = write(&keyed);
  if (result) return result;
  if (result.error().code == ErrorCode::IdempotencyKeyReused) {
    // A racing call with the same key committed first: answer as it did.
    auto again = storage.keptAnswer(playerId, k);
    if (!again) return again.error();
    if (again->has_value()) return detail::replay<T>(**again, operation);
    return result;
  }
  if (result.error().code != ErrorCode::ServiceUnavailable) {
    // Best effort: when it is not kept, a repeat is decided afresh, which changes nothing twice.
    (void)storage.keepAnswer(playerId, k, {operation, keptText(result.error())}, now);
  }
  return result;
}

}  // namespace hilo::server
