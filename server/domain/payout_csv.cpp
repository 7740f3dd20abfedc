/*
 * Writes payouts as CSV, either from a vector at once or from the backend page by page. Both ways
 * go over the payouts twice, because the header must name every form column before the first row
 * is written. In PayoutExport, start() fixes the columns and the last id, and next() then moves
 * its cursor and remaining allowance along with each call.
 */
#include "server/domain/payout_csv.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "server/core/clock.h"
#include "server/core/csv.h"

namespace hilo::server {

namespace {

nlohmann::json formOf(const PayoutRecord& p) {
  // Text that is not a JSON object counts as an empty form, so the payout still gets its row, with
  // blank form cells.
  auto form = nlohmann::json::parse(p.fields, nullptr, false);
  return form.is_object() ? form : nlohmann::json::object();
}

}  // namespace

void PayoutCsv::addNames(const PayoutRecord& payout, std::set<std::string>& names) {
  const auto form = formOf(payout);  // items() of a temporary would outlive it
  for (const auto& [name, value] : form.items()) names.insert(name);
}

std::string PayoutCsv::header() const {
  // These cells and their order must match the fixed cells in row().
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
    // A missing or non-string field gives an empty cell, which keeps later cells under their own
    // headings.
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

PayoutExport::PayoutExport(Backend& backend, std::optional<std::string> status, Page page)
    : backend_(backend), status_(std::move(status)), page_(page) {}

Result<std::string> PayoutExport::start() {
  std::set<std::string> names;
  std::int64_t left = page_.limit;
  std::int64_t after = page_.after;
  while (left > 0) {
    // A limit of 2500 is read as pages of 1000, 1000 and 500.
    const std::int64_t want = std::min(kPage, left);
    auto rows = backend_.payoutRecords(PayoutFilter{status_, "", Page{after, want}});
    if (!rows) return rows.error();
    for (const auto& p : *rows) {
      PayoutCsv::addNames(p, names);
      after = p.id;
    }
    if (static_cast<std::int64_t>(rows->size()) < want) break;
    left -= want;
  }
  // When no row was found this equals page_.after, so next() ends at once.
  last_ = after;
  after_ = page_.after;
  left_ = page_.limit;
  csv_.emplace(std::move(names));
  return csv_->header();
}

Result<bool> PayoutExport::next(std::string& out) {
  // Before a successful start() there are no columns, and the answer is false.
  if (!csv_ || left_ <= 0 || after_ >= last_) return false;
  const std::int64_t want = std::min(kPage, left_);
  auto rows = backend_.payoutRecords(PayoutFilter{status_, "", Page{after_, want}});
  if (!rows) return rows.error();
  for (const auto& p : *rows) {
    // Rows already appended from this page stay in `out`, so a caller must use `out` even when the
    // answer is false.
    if (p.id > last_) {
      left_ = 0;
      return false;
    }
    out += csv_->row(p);
    after_ = p.id;
  }
  left_ -= static_cast<std::int64_t>(rows->size());
  if (static_cast<std::int64_t>(rows->size()) < want) left_ = 0;
  // The last page's rows arrive together with false.
  return left_ > 0 && after_ < last_;
}

}  // namespace hilo::server
