// The JSON of balances, players, ledger rows and payouts.
#pragma once

#include <nlohmann/json.hpp>
#include <vector>

#include "server/domain/payout_review.h"
#include "server/domain/payouts.h"
#include "server/storage/storage.h"

namespace hilo::server {

// JSON shapes shared by the HTTP answers and the admin command line.
nlohmann::json balancesJson(const Balances& balances);
nlohmann::json playerJson(const AccountRecord& a);
nlohmann::json ledgerJson(const LedgerEntry& e);
nlohmann::json payoutJson(const PayoutRecord& p);
nlohmann::json auditJson(const AuditEntry& a);
nlohmann::json reviewSummaryJson(const ReviewSummary& s);
// payoutJson, the tier of the payout's item and the review summary of its player.
nlohmann::json payoutViewJson(const PayoutView& v);
// {"ok", "payout_id", "status"} and, after a refund, "refund": {"code", "amount", "balance"}.
nlohmann::json payoutMovedJson(std::int64_t id, const PayoutMoved& m);
// {"payout_id", "moved", "status", "decided_at", "decided_by", "error", "message"}: the payout as
// it stands after the decision (status null for no such payout) and why it was not moved.
nlohmann::json payoutDecisionJson(const PayoutDecision& d);

template <typename T, typename ToJson>
nlohmann::json listJson(const std::vector<T>& rows, ToJson&& toJson) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& row : rows) out.push_back(toJson(row));
  return out;
}

}  // namespace hilo::server
