#include "server/domain/payouts.h"

#include <nlohmann/json.hpp>

#include "server/domain/idempotency.h"
#include "server/domain/validation.h"

namespace hilo::server {

Payouts::Payouts(Storage& storage, const Clock& clock, PayoutOptions options)
    : storage_(storage), clock_(clock), options_(std::move(options)) {}

Result<PayoutRecord> Payouts::submit(const std::string& sessionPlayer, const std::string& provider,
                                     const std::map<std::string, std::string>& fields,
                                     std::string_view key) {
  auto present = [&](const std::string& name) {
    auto it = fields.find(name);
    return it != fields.end() && !it->second.empty();
  };
  if (!present(options_.playerField))
    return fail(ErrorCode::InvalidRequest, "missing field " + options_.playerField);
  for (const auto& name : options_.requiredFields)
    if (!present(name)) return fail(ErrorCode::InvalidRequest, "missing field " + name);
  nlohmann::json form = nlohmann::json::object();
  for (const auto& [name, value] : fields) {
    if (!isValidUtf8(name) || !isValidUtf8(value))
      return fail(ErrorCode::InvalidRequest, "form fields must be UTF-8");
    form[name] = value;
  }
  const std::string& playerId = fields.at(options_.playerField);
  if (playerId != sessionPlayer)
    return fail(ErrorCode::Forbidden, "the form names another player than the session's");
  PayoutRecord record;
  record.playerId = playerId;
  record.provider = provider;
  record.fields = form.dump();
  // A player the earning rules refused waits for the operator's review.
  auto flagged = storage_.signals(playerId, Page{0, 1});
  if (!flagged) return flagged.error();
  record.status = flagged->empty() ? "pending" : "review";
  record.time = clock_.now();
  return once<PayoutRecord>(
      storage_, playerId, key, "payout",
      [&](const WriteOutcome& o) {
        PayoutRecord stored = record;
        stored.id = o.payoutId;
        stored.purchaseId = o.purchaseId;
        return stored;
      },
      [&](const KeyedWrite* keyed) { return storage_.insertPayout(record, keyed); }, record.time);
}

Result<std::vector<PayoutRecord>> Payouts::list(const std::optional<std::string>& status) {
  return storage_.payouts(status);
}

Result<Done> Payouts::mark(std::int64_t id, const std::string& status) {
  if (status != "pending" && status != "paid" && status != "rejected")
    return fail(ErrorCode::InvalidRequest, "status must be pending, paid or rejected");
  return storage_.markPayout(id, status);
}

}  // namespace hilo::server
