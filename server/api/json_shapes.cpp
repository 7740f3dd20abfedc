/*
 * Turns accounts, ledger rows, payouts and audit entries into JSON objects, with points in time
 * written by formatUtc. The larger payout shapes build on payoutJson: payoutViewJson adds keys to
 * its object, and payoutDecisionJson copies some of its keys by name. The functions keep no state,
 * so a changed key shows up wherever its shape is reused.
 */
#include "server/api/json_shapes.h"

#include "server/core/clock.h"

namespace hilo::server {

using nlohmann::json;

json balancesJson(const Balances& balances) {
  // Starting from an object makes an empty set of balances print as {} and not as null.
  json out = json::object();
  for (const auto& [code, value] : balances) out[code] = value;
  return out;
}

json playerJson(const AccountRecord& a) {
  // A braced list whose elements are all pairs led by a text becomes a JSON object; one element of
  // another form would turn the whole into an array.
  return {{"player_id", a.playerId},       {"title", a.title},
          {"device_id", a.deviceId},       {"email", a.email},
          {"display_name", a.displayName}, {"created", formatUtc(a.created)}};
}

json ledgerJson(const LedgerEntry& e) {
  return {
      {"id", e.id},         {"code", e.code}, {"delta", e.delta},         {"balance", e.balance},
      {"reason", e.reason}, {"ref", e.ref},   {"time", formatUtc(e.time)}};
}

json payoutJson(const PayoutRecord& p) {
  // The partner fields are stored as JSON text. Text that does not parse, such as an empty one,
  // shows as {} below, so one bad row cannot fail a whole list.
  json fields = json::parse(p.fields, nullptr, false);
  return {{"payout_id", p.id},
          {"player_id", p.playerId},
          {"purchase_id", p.purchaseId},
          {"provider", p.provider},
          {"fields", fields.is_discarded() ? json::object() : fields},
          {"status", p.status},
          {"time", formatUtc(p.time)},
          {"item_id", p.itemId},
          {"price", p.price},
          {"currency", p.currency},
          {"decided_at", p.decidedAt == 0 ? json(nullptr) : json(formatUtc(p.decidedAt))},
          {"decided_by", p.decidedBy}};
}

// The operator is spread over three keys: "by" is the name operatorName makes, while "by_kind" and
// "address" are taken straight from the record.
json auditJson(const AuditEntry& a) {
  return {{"id", a.id},
          {"time", formatUtc(a.time)},
          {"by", operatorName(a.by)},
          {"by_kind", a.by.kind},
          {"address", a.by.address},
          {"action", a.action},
          {"player_id", a.playerId},
          {"target", a.target},
          {"before", a.before},
          {"after", a.after}};
}

json reviewSummaryJson(const ReviewSummary& s) {
  return {{"account_created", formatUtc(s.accountCreated)},
          {"account_age_seconds", s.accountAgeSeconds},
          {"coins_earned", s.coinsEarned},
          {"play_seconds", s.playSeconds},
          {"coins_per_play_hour", s.coinsPerPlayHour},
          {"ceiling_per_hour", s.ceilingPerHour},
          {"coins_ceiling", s.coinsCeiling},
          {"faster_than_honest", s.fasterThanHonest},
          {"refused_calls", s.refusedCalls},
          {"video_credits_without_view", s.videoCreditsWithoutView},
          {"verified_views", s.verifiedViews},
          {"partner_installs", s.partnerInstalls},
          {"players_sharing_device", s.sameDevice},
          {"players_sharing_address", s.sameAddress},
          {"payout_requesters_sharing_device", s.sameDeviceRequesters},
          {"payout_requesters_sharing_address", s.sameAddressRequesters},
          {"young_account", s.youngAccount},
          {"review_reasons", s.reviewReasons}};
}

json payoutViewJson(const PayoutView& v) {
  // The tier and summary join the payout's own keys on the same level, so neither name may be used
  // by payoutJson.
  json out = payoutJson(v.payout);
  out["tier"] = v.tier;
  out["summary"] = reviewSummaryJson(v.summary);
  return out;
}

json payoutMovedJson(std::int64_t id, const PayoutMoved& m) {
  json out = {{"ok", true}, {"payout_id", id}, {"status", m.status}};
  // Without a refund the key is left out, not set to null, so a reader tests for its presence.
  if (!m.refundCode.empty())
    out["refund"] = {{"code", m.refundCode}, {"amount", m.refunded}, {"balance", m.balance}};
  return out;
}

json payoutDecisionJson(const PayoutDecision& d) {
  // Every key is set up front, so the answer has the same shape whether the payout exists, was
  // moved or was refused.
  json out = {{"payout_id", d.id}, {"moved", d.moved}, {"status", nullptr}, {"decided_at", nullptr},
              {"decided_by", ""},  {"error", nullptr}, {"message", ""}};
  if (d.now) {
    const json now = payoutJson(*d.now);
    // The keys must exist in payoutJson: reading a missing key of a const json is undefined
    // behaviour. Rename them in both places.
    for (const char* key : {"status", "decided_at", "decided_by"}) out[key] = now[key];
  }
  // Independent of the block above: a refused decision on an existing payout shows both its
  // present status and the error.
  if (d.refused) {
    out["error"] = std::string(errorName(d.refused->code));
    out["message"] = d.refused->message;
  }
  return out;
}

}  // namespace hilo::server
