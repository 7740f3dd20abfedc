// The operator's payout export as CSV, for the command line and the console alike.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "server/domain/backend.h"

namespace hilo::server {

// Payouts as CSV (RFC 4180, CRLF rows) for the operator's spreadsheet: id, time (UTC), status,
// provider, player, purchase, then one column per form field name seen in any row, in name
// order; each cell as csvCell() writes it. Written a row at a time,
// so an export of any size holds one page of payouts and the field names: the names are
// gathered over every row first (addNames), then the header and the rows are written.
class PayoutCsv {
 public:
  explicit PayoutCsv(std::set<std::string> fieldNames) : names_(std::move(fieldNames)) {}

  static void addNames(const PayoutRecord& payout, std::set<std::string>& names);
  std::string header() const;
  std::string row(const PayoutRecord& payout) const;

 private:
  std::set<std::string> names_;
};

// The whole export of these payouts at once.
std::string payoutsCsv(const std::vector<PayoutRecord>& payouts);

// An export read from the store a page at a time, in two passes: start() reads every row for
// the form's field names and answers the header; next() then answers the rows of one page
// after another, up to the last row the first pass saw, so a payout made meanwhile has no
// column missing. Memory stays one page and the names, whatever the size.
class PayoutExport {
 public:
  static constexpr std::int64_t kPage = 1000;

  // `status` nullopt: every status; `page`: the rows after page.after, at most page.limit.
  PayoutExport(Backend& backend, std::optional<std::string> status, Page page);

  // InvalidRequest for a status the store does not know; a store fault as it comes.
  Result<std::string> start();
  // Appends the next page's rows to `out`; false once every row is written.
  Result<bool> next(std::string& out);

 private:
  Backend& backend_;
  std::optional<std::string> status_;
  Page page_;
  std::optional<PayoutCsv> csv_;
  std::int64_t last_ = 0;   // the id of the last row the first pass saw
  std::int64_t after_ = 0;  // where the next page starts
  std::int64_t left_ = 0;   // rows still allowed by page.limit
};

}  // namespace hilo::server
