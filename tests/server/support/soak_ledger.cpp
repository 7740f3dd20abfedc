/*
 * Loads the whole database of a stopped server into memory and holds it against itself and against
 * what the clients recorded. The Checker's constructor reads the tables, then run() goes through
 * them in a fixed order: replay() also tallies the add and subtract rows and ties deductions to
 * purchases, and later checks depend on those tallies. Findings are gathered as lines of text in
 * one LedgerCheck instead of being thrown, so one pass shows them all. An exception, such as a
 * failed read, ends the pass, and checkLedger() then returns just its message.
 */
#include "tests/server/support/soak_ledger.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <map>
#include <set>
#include <stdexcept>
#include <utility>

#include "server/domain/earning.h"

namespace hilo::server::test::soak {

namespace {

using Row = std::vector<std::string>;

// Returns each row as text, with NULL turned into an empty string. The read-only open does not
// create a missing file, so a wrong path throws instead of reading as an empty database.
std::vector<Row> readSqlite(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // A failed open can still hand back a handle, which carries the message and has to be closed;
    // it is null only when there was no memory for it, and closing null does nothing.
    const std::string why = db == nullptr ? "out of memory" : sqlite3_errmsg(db);
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + path + ": " + why);
  }
  sqlite3_stmt* stmt = nullptr;
  std::vector<Row> rows;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  // After a row, rc goes back to SQLITE_OK so that the condition steps again. The loop ends with
  // SQLITE_DONE after the last row or with an error code; a failed prepare skips it and keeps its
  // own code for the test below.
  while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    Row row;
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      const auto* text = sqlite3_column_text(stmt, c);
      row.emplace_back(text == nullptr ? "" : reinterpret_cast<const char*>(text));
    }
    rows.push_back(std::move(row));
    rc = SQLITE_OK;
  }
  // Copied before the close, because the text belongs to the connection.
  const std::string why = sqlite3_errmsg(db);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  if (rc != SQLITE_DONE) throw std::runtime_error(std::string("cannot read: ") + sql + ": " + why);
  return rows;
}

// A failed connection leaves the result null and shares the error path with a failed query;
// PQclear accepts null. PQgetvalue gives an empty string for NULL, so rows look the same as those
// of readSqlite().
std::vector<Row> readPostgres(const std::string& url, const char* sql) {
  PGconn* conn = PQconnectdb(url.c_str());
  PGresult* r = PQstatus(conn) == CONNECTION_OK ? PQexec(conn, sql) : nullptr;
  if (r == nullptr || PQresultStatus(r) != PGRES_TUPLES_OK) {
    // Copied first, since PQfinish frees the connection's message.
    const std::string why = PQerrorMessage(conn);
    PQclear(r);
    PQfinish(conn);
    throw std::runtime_error(std::string("cannot read: ") + sql + ": " + why);
  }
  std::vector<Row> rows;
  for (int i = 0; i < PQntuples(r); ++i) {
    Row row;
    for (int c = 0; c < PQnfields(r); ++c) row.emplace_back(PQgetvalue(r, i, c));
    rows.push_back(std::move(row));
  }
  PQclear(r);
  PQfinish(conn);
  return rows;
}

std::vector<Row> read(const std::string& db, const char* sql) {
  return db.starts_with("postgres") ? readPostgres(db, sql) : readSqlite(db, sql);
}

// Throws on empty text, which is how a NULL column arrives; checkLedger() turns that into a fault.
std::int64_t number(const std::string& text) {
  return std::stoll(text);
}

// Filled by position from the constructor's SELECT, so the order of fields and columns must change
// together. The delta is signed, negative for a deduction, and balance is the one after this row.
struct LedgerRow {
  std::int64_t id;
  std::string player;
  std::string code;
  std::int64_t delta;
  std::int64_t balance;
  std::string reason;
  std::string ref;
  std::int64_t time;
};

// ledgerRows starts at zero and is raised by replay() for each deduction that fits; exactly one is
// right.
struct Purchase {
  std::string player;
  std::int64_t price;
  std::string currency;
  int ledgerRows = 0;
};

// Good for one run() only: the checks use up changes_, and the result is moved out. The endings
// are held by reference and must outlive the object.
class Checker {
 public:
  // Each read opens its own connection, so the tables agree with one another only while nothing
  // writes to the database.
  Checker(const std::string& db, const std::vector<Ending>& endings) : endings_(endings) {
    for (const auto& r : read(db, "SELECT player_id, device_id, created FROM accounts")) {
      accounts_[r[0]] = r[1];
      devices_[r[1]] = r[0];
      created_[r[0]] = number(r[2]);
    }
    for (const auto& r : read(db, "SELECT player_id, code, balance FROM balances"))
      balances_[{r[0], r[1]}] = number(r[2]);
    for (const auto& r : read(db,
                              "SELECT id, player_id, code, delta, balance, reason, ref, time FROM "
                              "ledger ORDER BY id"))
      ledger_.push_back(
          {number(r[0]), r[1], r[2], number(r[3]), number(r[4]), r[5], r[6], number(r[7])});
    // Reading by seq is what puts each player's purchaseOrder_ oldest first, which checkPayouts()
    // relies on.
    for (const auto& r : read(db,
                              "SELECT purchase_id, player_id, price, currency FROM purchases "
                              "ORDER BY seq")) {
      purchases_[r[0]] = {r[1], number(r[2]), r[3]};
      purchaseOrder_[r[1]].push_back(r[0]);
    }
    for (const auto& r : read(db, "SELECT id, player_id, purchase_id FROM payouts ORDER BY id"))
      payouts_.push_back({number(r[0]), r[1], r[2]});
  }

  // replay() has to come first: checkPurchasesAndPayouts() needs its deduction counts and
  // checkBook() its tally of changes.
  LedgerCheck run(const std::vector<std::unique_ptr<PlayerBook>>& books) {
    replay();
    checkCeilings();
    checkPurchasesAndPayouts();
    for (const auto& book : books) checkBook(*book);
    check_.players = static_cast<std::int64_t>(accounts_.size());
    check_.ledgerRows = static_cast<std::int64_t>(ledger_.size());
    check_.purchases = static_cast<std::int64_t>(purchases_.size());
    check_.payouts = static_cast<std::int64_t>(payouts_.size());
    return std::move(check_);
  }

 private:
  struct PayoutRow {
    std::int64_t id;
    std::string player;
    std::string purchase;
  };

  void fault(std::string line) { check_.faults.push_back(std::move(line)); }

  // From zero: each (player, code) opens with one opening row, every row's balance is the sum
  // so far, and the last sum is the stored balance.
  void replay() {
    std::map<std::pair<std::string, std::string>, std::int64_t> sums;
    for (const auto& e : ledger_) {
      const auto key = std::make_pair(e.player, e.code);
      // Asked before sums[key] below creates the entry. A fault follows when just one of "first
      // row" and "opening" holds.
      const bool first = !sums.contains(key);
      if (first != (e.reason == "opening"))
        fault("ledger row " + std::to_string(e.id) + " of " + e.player + " " + e.code + ": " +
              e.reason + (first ? " before the opening row" : " opening a second time"));
      if (!accounts_.contains(e.player))
        fault("ledger row " + std::to_string(e.id) + " of an unknown player " + e.player);
      // Rows come in id order, so an opening of 1000 and a subtract of -200 must say 1000, then
      // 800. The sum follows the deltas, so one wrong stored balance does not fault the rows after
      // it.
      const std::int64_t sum = (sums[key] += e.delta);
      if (sum != e.balance)
        fault("ledger row " + std::to_string(e.id) + " of " + e.player + " " + e.code +
              " says balance " + std::to_string(e.balance) + ", the rows sum to " +
              std::to_string(sum));
      if (e.reason == "add" || e.reason == "subtract") {
        // An add must be above zero and a subtract below; zero is wrong for both.
        if ((e.delta > 0) != (e.reason == "add") || e.delta == 0)
          fault("ledger row " + std::to_string(e.id) + ": " + e.reason + " of " +
                std::to_string(e.delta));
        changes_[e.player][{e.code, e.delta}] += 1;
      } else if (e.reason == "purchase") {
        // The row's ref names the purchase, and a price of 300 needs a delta of -300. A deduction
        // that does not fit is not counted, so its purchase may also be reported later as lacking
        // one.
        auto p = purchases_.find(e.ref);
        if (p == purchases_.end() || p->second.player != e.player || p->second.currency != e.code ||
            p->second.price != -e.delta)
          fault("ledger row " + std::to_string(e.id) + ": a deduction of " +
                std::to_string(e.delta) + " for no such purchase of " + e.player + " (" + e.ref +
                ")");
        else
          ++p->second.ledgerRows;
      } else if (e.reason != "opening") {
        fault("ledger row " + std::to_string(e.id) + ": unexpected reason " + e.reason);
      }
    }
    // Compared in both directions: a balance without rows is found here, rows without a balance in
    // the next loop.
    for (const auto& [key, balance] : balances_) {
      auto s = sums.find(key);
      if (s == sums.end() || s->second != balance)
        fault("balance of " + key.first + " " + key.second + " is " + std::to_string(balance) +
              ", its ledger sums to " + (s == sums.end() ? "nothing" : std::to_string(s->second)));
    }
    for (const auto& [key, sum] : sums)
      if (!balances_.contains(key))
        fault("ledger rows of " + key.first + " " + key.second + " without a balance");
  }

  // Per player and code, the credits taken never exceed what the bucket held at the start and
  // gained since the account was made, up to the last credit (the server's whole seconds, as
  // the store's check uses them). Its fill is capped at a day's worth: never reached here.
  void checkCeilings() {
    struct Taken {
      std::int64_t sum = 0;
      std::int64_t credits = 0;
      std::int64_t last = 0;
    };
    std::map<std::pair<std::string, std::string>, Taken> taken;
    for (const auto& e : ledger_)
      if (e.reason == "add") {
        auto& t = taken[{e.player, e.code}];
        t.sum += e.delta;
        ++t.credits;
        t.last = std::max(t.last, e.time);
      }
    const EarningRules rules = defaultEarningRules();
    for (const auto& [key, t] : taken) {
      const auto rule = rules.find(key.second);
      const auto created = created_.find(key.first);
      // Without both entries there is no ceiling to work out, so this pair is reported and left.
      if (rule == rules.end() || created == created_.end()) {
        fault(key.first + " " + key.second + ": credited with no rule or no account");
        continue;
      }
      const CreditCeiling c = rule->second.ceiling(created->second);
      // A code whose ceiling has no positive rate is not checked.
      if (c.perSecond <= 0) continue;
      const double elapsed = static_cast<double>(t.last - c.origin);
      // The store's slack per credit, and its mark kept in whole milliseconds (rounded down).
      const double slack = static_cast<double>(t.credits) * (1e-6 + c.perSecond / 1000.0);
      // With a start of 100 and 2 per second, credits up to 30 s after the origin may sum to 160,
      // plus a slack of about 0.01 for five credits. The max keeps a time before the origin from
      // cutting into the start.
      const double allowed = c.start + c.perSecond * std::max(0.0, elapsed);
      if (static_cast<double>(t.sum) > allowed + slack)
        fault(key.first + " " + key.second + ": " + std::to_string(t.credits) + " credits sum to " +
              std::to_string(t.sum) + " in " + std::to_string(t.last - c.origin) +
              " s since the account was made; its ceiling allowed " + std::to_string(allowed));
    }
  }

  void checkPurchasesAndPayouts() {
    // Zero means the purchase has no fitting deduction, two or more that it was charged again.
    for (const auto& [id, p] : purchases_)
      if (p.ledgerRows != 1)
        fault("purchase " + id + " of " + p.player + " has " + std::to_string(p.ledgerRows) +
              " deductions");
    for (const auto& o : payouts_) {
      auto p = purchases_.find(o.purchase);
      if (p == purchases_.end() || p->second.player != o.player)
        fault("payout " + std::to_string(o.id) + " of " + o.player + " tied to purchase " +
              o.purchase + " that is not the player's");
    }
  }

  // Turns a lost call into one that never happened if its run was Terminated; after any other
  // ending it may have left a row. A generation of -1 becomes a huge index, fails the bounds test
  // and leaves the fate as it is.
  Fate settled(Fate fate, int generation) const {
    const auto g = static_cast<std::size_t>(generation);
    if (fate == Fate::AtMostOnce && g < endings_.size() && endings_[g] == Ending::Terminated)
      return Fate::Never;
    return fate;
  }

  // Holds the book's lock through all its checks.
  void checkBook(PlayerBook& b) {
    std::lock_guard lock(b.mutex);
    const auto account = devices_.find(b.device);
    // A book without an id never learned its player, so it must hold no changes, and there is
    // nothing to compare.
    if (b.id.empty()) {
      if (!b.changes.empty()) fault("device " + b.device + " called without a login");
      return;
    }
    // With the wrong player behind the id, the checks below would only add misleading faults.
    if (account == devices_.end() || account->second != b.id) {
      fault("device " + b.device + " logged in as " + b.id + ", stored as " +
            (account == devices_.end() ? "nothing" : account->second));
      return;
    }
    checkChanges(b);
    checkPurchases(b);
    checkPayouts(b);
    if (!b.owned) return;
    for (const auto& [key, balance] : balances_)
      if (key.first == b.id && !b.plausible(key.second, balance))
        fault(b.id + " " + key.second + " ends at " + std::to_string(balance) +
              ", which its client's calls cannot add up to");
  }

  // Per (code, delta): every call answered 200 has its row, a refused one none, a lost one at
  // most one. A subtract's delta is one call's; a credit's amount is shared by many.
  void checkChanges(const PlayerBook& b) {
    // Calls are counted in groups because a ledger row does not tell which call made it.
    struct Sent {
      int once = 0;
      int never = 0;
      int atMostOnce = 0;
      int lastRun = 0;
    };
    std::map<std::pair<std::string, std::int64_t>, Sent> sent;
    for (const auto& c : b.changes) {
      auto& s = sent[{c.code, c.delta}];
      const Fate fate = settled(c.fate, c.generation);
      ++(fate == Fate::Once ? s.once : fate == Fate::Never ? s.never : s.atMostOnce);
      s.lastRun = c.generation;
    }
    auto& rows = changes_[b.id];
    for (const auto& [key, s] : sent) {
      auto it = rows.find(key);
      const int n = it == rows.end() ? 0 : it->second;
      // With 3 answered and 2 lost, 3 to 5 rows pass, while 2 or 6 are a fault. Refused calls
      // widen nothing, so a group of only those allows no row.
      if (n < s.once || n > s.once + s.atMostOnce)
        fault(b.id + " " + key.first + " " + std::to_string(key.second) + " (last sent to run " +
              std::to_string(s.lastRun) + "): " + std::to_string(s.once) + " answered, " +
              std::to_string(s.never) + " refused, " + std::to_string(s.atMostOnce) +
              " lost; in the ledger " + std::to_string(n) + " times");
      // Matched groups are removed, so what remains was in no call of the book. This needs one
      // book per player: a second would find the rows gone.
      if (it != rows.end()) rows.erase(it);
    }
    for (const auto& [key, n] : rows)
      fault(b.id + " " + key.first + " " + std::to_string(key.second) + " in the ledger " +
            std::to_string(n) + " times, sent by nobody");
  }

  void checkPurchases(const PlayerBook& b) {
    std::set<std::string> stored;
    for (const auto& id : purchaseOrder_[b.id]) stored.insert(id);
    std::int64_t once = 0;
    std::int64_t maybe = 0;
    for (const auto& p : b.purchases) {
      const Fate fate = settled(p.fate, p.generation);
      once += fate == Fate::Once;
      maybe += fate == Fate::AtMostOnce;
      // An answered purchase is looked up by its id; lost ones only widen the count below, so 4
      // answered and 1 lost allow 4 or 5 stored.
      if (fate == Fate::Once && !stored.contains(p.purchaseId))
        fault(b.id + ": answered purchase " + p.purchaseId + " is not stored");
    }
    const auto n = static_cast<std::int64_t>(stored.size());
    if (n < once || n > once + maybe)
      fault(b.id + ": " + std::to_string(n) + " purchases stored, " + std::to_string(once) +
            " answered and " + std::to_string(maybe) + " lost");
  }

  void checkPayouts(const PlayerBook& b) {
    std::vector<std::string> paid;
    std::map<std::int64_t, std::string> stored;
    for (const auto& o : payouts_)
      if (o.player == b.id) {
        // payouts_ was read by id, so paid lists the purchases in the order they were paid out.
        paid.push_back(o.purchase);
        stored[o.id] = o.purchase;
      }
    for (const auto& o : b.payouts) {
      auto it = stored.find(o.payoutId);
      if (it == stored.end() || it->second != o.purchaseId)
        fault(b.id + ": answered payout " + std::to_string(o.payoutId) + " for " + o.purchaseId +
              " is not stored as such");
    }
    const auto n = static_cast<std::int64_t>(paid.size());
    const auto answered = static_cast<std::int64_t>(b.payouts.size());
    // Each unresolved payout may or may not have been stored, so it raises only the upper bound.
    if (n < answered || n > answered + b.unresolvedPayouts)
      fault(b.id + ": " + std::to_string(n) + " payouts stored, " + std::to_string(answered) +
            " answered");
    if (!b.owned) return;
    // One client's payouts, one at a time, take the oldest purchases first.
    const auto& order = purchaseOrder_[b.id];
    // Payout i must name purchase i, so paying A twice when the order is A, B is caught at the
    // second. It stops at the first mismatch, as one slip would shift all that follow.
    for (std::size_t i = 0; i < paid.size(); ++i)
      if (i >= order.size() || paid[i] != order[i]) {
        fault(b.id + ": payout " + std::to_string(i + 1) +
              " is not for the oldest unpaid purchase");
        break;
      }
  }

  const std::vector<Ending>& endings_;
  std::map<std::string, std::string> accounts_;  // player id -> device id
  std::map<std::string, std::string> devices_;   // device id -> player id
  std::map<std::string, std::int64_t> created_;  // player id -> its account's creation
  std::map<std::pair<std::string, std::string>, std::int64_t> balances_;
  std::vector<LedgerRow> ledger_;
  std::map<std::string, Purchase> purchases_;
  std::map<std::string, std::vector<std::string>> purchaseOrder_;  // player -> ids, oldest first
  std::vector<PayoutRow> payouts_;
  // player -> (code, delta) -> add and subtract rows
  std::map<std::string, std::map<std::pair<std::string, std::int64_t>, int>> changes_;
  LedgerCheck check_;
};

}  // namespace

// On an exception the counts stay zero and findings made so far are dropped, so the faults must be
// looked at before the counts.
LedgerCheck checkLedger(const std::string& db,
                        const std::vector<std::unique_ptr<PlayerBook>>& books,
                        const std::vector<Ending>& endings) {
  try {
    return Checker(db, endings).run(books);
  } catch (const std::exception& e) {
    LedgerCheck failed;
    failed.faults.push_back(e.what());
    return failed;
  }
}

}  // namespace hilo::server::test::soak
