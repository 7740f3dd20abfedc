/*
 * Takes payout requests, decides whether each one starts as pending or in review, and lets an
 * operator list, find and move them. submit() checks the form before it reads storage, then works
 * out the player's tier and the starting status, and leaves the insert to once(), so a keyed
 * repeat gets the first answer. Whether the purchase fits the form is judged by a callback handed
 * to insertPayout(), since the purchase is not known before that.
 */
#include "server/domain/payouts.h"

#include <nlohmann/json.hpp>

#include "server/domain/idempotency.h"
#include "server/domain/validation.h"

namespace hilo::server {

namespace {

Error mismatch(const std::string& why) {
  return Error{ErrorCode::PayoutDoesNotMatchPurchase, why};
}

// Why `bought` cannot be paid out as `amount` on a `provider` form at `tier`; nothing when it can.
std::optional<Error> payoutRefused(const Title& title, const PurchaseRecord& bought,
                                   const std::string& provider, const std::string& amount,
                                   int tier) {
  const CatalogItem* item = title.item(bought.itemId);
  // An item the title no longer has is refused just like one with tier 0.
  if (item == nullptr || item->tier == 0)
    return mismatch("the purchase " + bought.purchaseId + " (" + bought.itemId +
                    ") is not a payout item");
  auto pays = item->payoutAmounts.find(provider);
  // Amounts are compared as text: "5" and "5.00" do not match.
  if (pays == item->payoutAmounts.end() || pays->second != amount)
    return mismatch("the form's amount " + amount + " is not what the purchase " +
                    bought.purchaseId + " (" + bought.itemId + ") pays out");
  if (item->tier != tier)
    return mismatch("the purchase " + bought.purchaseId + " (" + bought.itemId +
                    ") is not the item of the player's tier " + std::to_string(tier));
  return std::nullopt;
}

}  // namespace

int payoutTier(std::int64_t countryTier) {
  // 2 stays 2, while 0, 7 or a negative value becomes 4.
  return countryTier >= 1 && countryTier <= 3 ? static_cast<int>(countryTier) : 4;
}

Payouts::Payouts(Storage& storage, const Clock& clock, PayoutOptions options)
    : storage_(storage), clock_(clock), options_(std::move(options)) {}

Result<PayoutRecord> Payouts::submit(const Title& title, const std::string& sessionPlayer,
                                     const std::string& provider,
                                     const std::map<std::string, std::string>& fields,
                                     std::string_view key, const ReviewCheck& needsReview) {
  // An empty value counts as missing. The fields.at() calls below rely on this check having passed
  // for their names, as at() throws on an absent one.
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
    // dump() throws on a string that is not UTF-8, so names and values are both checked before
    // they enter the form.
    if (!isValidUtf8(name) || !isValidUtf8(value))
      return fail(ErrorCode::InvalidRequest, "form fields must be UTF-8");
    // Fields beyond the required ones are stored too.
    form[name] = value;
  }
  const std::string& playerId = fields.at(options_.playerField);
  if (playerId != sessionPlayer)
    return fail(ErrorCode::Forbidden, "the form names another player than the session's");
  // Which field holds the amount depends on the provider, so a provider without an entry is
  // refused.
  auto amountField = options_.amountFields.find(provider);
  if (amountField == options_.amountFields.end())
    return fail(ErrorCode::InvalidRequest, "no payout amount is known for " + provider);
  if (!present(amountField->second))
    return fail(ErrorCode::InvalidRequest, "missing field " + amountField->second);
  const std::string amount = fields.at(amountField->second);
  auto balances = storage_.balances(playerId);
  if (!balances) return balances.error();
  auto ct = balances->find("CT");
  // A player without a CT balance counts as 0 and so gets tier 4.
  const int tier = payoutTier(ct == balances->end() ? 0 : ct->second);
  PayoutRecord record;
  record.playerId = playerId;
  record.provider = provider;
  record.fields = form.dump();
  // The caller's check, when given, replaces the signal lookup below; its failure ends the call
  // before anything is written.
  if (needsReview) {
    auto review = needsReview();
    if (!review) return review.error();
    record.status = *review ? payout_status::kReview : payout_status::kPending;
  } else {
    // A player the earning rules refused waits for the operator's review.
    auto flagged = storage_.signals(playerId, Page{0, 1});
    if (!flagged) return flagged.error();
    record.status = flagged->empty() ? payout_status::kPending : payout_status::kReview;
  }
  record.time = clock_.now();
  // Captures locals of submit() by reference, so it must not be kept beyond this call.
  const PayoutCheck check = [&](const PurchaseRecord& bought) {
    return payoutRefused(title, bought, provider, amount, tier);
  };
  // The key is looked up only here, so a repeat must pass all the checks above again before it
  // gets the kept answer.
  return once<PayoutRecord>(
      storage_, playerId, key, "payout",
      [&](const WriteOutcome& o) {
        PayoutRecord stored = record;
        // These two ids are known only from the write, so the kept answer is built from its
        // outcome.
        stored.id = o.payoutId;
        stored.purchaseId = o.purchaseId;
        return stored;
      },
      [&](const KeyedWrite* keyed) -> Result<PayoutRecord> {
        auto stored = storage_.insertPayout(record, keyed, &check);
        // A mismatch leaves a signal, which sends the player's later payouts to review when no
        // needsReview is given. If the signal cannot be stored, that error replaces the mismatch;
        // once() does not keep a ServiceUnavailable, so a repeat with the key tries again.
        if (!stored && stored.error().code == ErrorCode::PayoutDoesNotMatchPurchase) {
          auto kept = storage_.insertSignal({0, playerId, "payout " + provider + " " + amount,
                                             stored.error().message, record.time});
          if (!kept) return kept.error();
        }
        return stored;
      },
      record.time);
}

Result<std::vector<PayoutRecord>> Payouts::list(const PayoutFilter& filter) {
  // A misspelt status is an error, not an empty queue an operator takes for a quiet day.
  if (filter.status && *filter.status != payout_status::kReview &&
      *filter.status != payout_status::kPending && *filter.status != payout_status::kPaid &&
      *filter.status != payout_status::kRejected)
    return fail(ErrorCode::InvalidRequest, "status must be review, pending, paid or rejected");
  return storage_.payouts(filter);
}

Result<std::optional<PayoutRecord>> Payouts::find(std::int64_t id) {
  return storage_.findPayout(id);
}

Result<PayoutMoved> Payouts::mark(std::int64_t id, const std::string& status,
                                  const AuditEntry* audit) {
  // Review is not accepted as a target: here a payout can be moved out of review but not into it.
  if (status != payout_status::kPending && status != payout_status::kPaid &&
      status != payout_status::kRejected)
    return fail(ErrorCode::InvalidRequest, "status must be pending, paid or rejected");
  // The payout's present status is not looked at here; the outcome is whatever markPayout()
  // answers.
  return storage_.markPayout(id, PayoutMove{status, clock_.now(), audit});
}

}  // namespace hilo::server
