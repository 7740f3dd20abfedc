// The soak's checks on the stopped server's database, read directly (read-only for SQLite).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/server/support/soak_book.h"

namespace hilo::server::test::soak {

struct LedgerCheck {
  std::vector<std::string> faults;
  std::int64_t players = 0;
  std::int64_t ledgerRows = 0;
  std::int64_t purchases = 0;
  std::int64_t payouts = 0;
};

// Replays the ledger from its opening rows and holds it against the balances, the purchases,
// the payouts and every call in `books`. `endings` tells, per generation, how the run a lost
// call was sent to ended: a SIGTERMed server answers what it started, so its lost calls
// changed nothing.
LedgerCheck checkLedger(const std::string& db,
                        const std::vector<std::unique_ptr<PlayerBook>>& books,
                        const std::vector<Ending>& endings);

}  // namespace hilo::server::test::soak
