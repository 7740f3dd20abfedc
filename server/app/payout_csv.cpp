/*
 * Builds CSV text from payout records in two passes. The first gathers the form field names of
 * every record into one sorted set; the second writes the header and then the rows against that
 * same set, which is what keeps the columns lined up.
 */
#include "server/app/payout_csv.h"

#include <nlohmann/json.hpp>
#include <set>

#include "server/core/clock.h"
#include "server/core/csv.h"

namespace hilo::server {

namespace {

// Parses without throwing: text that is not JSON, or is JSON but not an object, gives an empty
// form, so the payout still gets its row.
nlohmann::json formOf(const PayoutRecord& p) {
  auto form = nlohmann::json::parse(p.fields, nullptr, false);
  return form.is_object() ? form : nlohmann::json::object();
}

}  // namespace

void PayoutCsv::addNames(const PayoutRecord& payout, std::set<std::string>& names) {
  const auto form = formOf(payout);  // items() of a temporary would outlive it
  for (const auto& [name, value] : form.items()) names.insert(name);
}

std::string PayoutCsv::header() const {
  std::vector<std::string> cells = {"payout_id", "time",      "status",
                                    "provider",  "player_id", "purchase_id"};
  cells.insert(cells.end(), names_.begin(), names_.end());
  std::string out;
  appendCsvRow(out, cells);
  return out;
}

std::string PayoutCsv::row(const PayoutRecord& p) const {
  const auto form = formOf(p);
  std::vector<std::string> cells = {std::to_string(p.id), formatUtc(p.time), p.status,
                                    p.provider,           p.playerId,        p.purchaseId};
  for (const auto& name : names_) {
    auto it = form.find(name);
    // A missing or non-string value becomes an empty cell, never a skipped one, which would shift
    // the later columns.
    cells.push_back(it != form.end() && it->is_string() ? it->get<std::string>() : "");
  }
  std::string out;
  appendCsvRow(out, cells);
  return out;
}

std::string payoutsCsv(const std::vector<PayoutRecord>& payouts) {
  std::set<std::string> names;
  for (const auto& p : payouts) PayoutCsv::addNames(p, names);
  const PayoutCsv csv(std::move(names));
  std::string out = csv.header();
  for (const auto& p : payouts) out += csv.row(p);
  return out;
}

}  // namespace hilo::server
