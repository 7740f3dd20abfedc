// The operator's payout export as CSV.
#pragma once

#include <string>
#include <vector>

#include "server/storage/storage.h"

namespace hilo::server {

// Payouts as CSV (RFC 4180, CRLF rows) for the operator's spreadsheet: id, time (UTC), status,
// provider, player, purchase, then one column per form field name seen in any row, in name
// order. A cell that a spreadsheet would run as a formula (starting with = + - @, tab or CR)
// gets a leading apostrophe, since form fields come from players.
std::string payoutsCsv(const std::vector<PayoutRecord>& payouts);

}  // namespace hilo::server
