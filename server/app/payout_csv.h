// The operator's payout export as CSV.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "server/storage/storage.h"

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

}  // namespace hilo::server
