// A libpq connection with bound text parameters.
#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/storage/store_fault.h"

namespace hilo::server {

// A unique constraint stopped an insert.
class PgConstraint : public StoreFault {
 public:
  PgConstraint() : StoreFault("constraint violated") {}
};

// PostgreSQL undid the whole transaction (a serialization failure or a deadlock): running it
// again is safe.
class PgRetryable : public StoreFault {
 public:
  using StoreFault::StoreFault;
};

// The database refused the role: a missing grant (insufficient_privilege) or a failed
// password. Trying again would change nothing, so the start fails at once, saying so.
class PgPermissionDenied : public StoreFault {
 public:
  using StoreFault::StoreFault;
};

// The connection broke during a call. maybeCommitted: the break may have come after the
// server committed it (a COMMIT, or a write outside a transaction block).
class PgConnectionLost : public StoreFault {
 public:
  PgConnectionLost(const std::string& what, bool committedMaybe)
      : StoreFault(what), maybeCommitted(committedMaybe) {}
  bool maybeCommitted;
};

// One bound parameter, always sent as text; never spliced into SQL.
struct PgParam {
  PgParam(std::string_view text) : value(text) {}                  // NOLINT: implicit by design
  PgParam(const char* text) : value(text) {}                       // NOLINT: implicit by design
  PgParam(const std::string& text) : value(text) {}                // NOLINT: implicit by design
  PgParam(std::int64_t number) : value(std::to_string(number)) {}  // NOLINT
  PgParam(std::int32_t number) : value(std::to_string(number)) {}  // NOLINT
  static PgParam null() {
    PgParam p("");
    p.isNull = true;
    return p;
  }
  // NULL for an empty text (optional unique columns).
  static PgParam orNull(const std::string& text) { return text.empty() ? null() : PgParam(text); }

  std::string value;
  bool isNull = false;
};

class PgResult {
 public:
  explicit PgResult(PGresult* r) : r_(r) {}
  ~PgResult() { PQclear(r_); }
  PgResult(PgResult&& other) noexcept : r_(other.r_) { other.r_ = nullptr; }
  PgResult(const PgResult&) = delete;
  PgResult& operator=(const PgResult&) = delete;
  PgResult& operator=(PgResult&&) = delete;

  int rows() const { return PQntuples(r_); }
  std::string text(int row, int column) const;
  std::int64_t integer(int row, int column) const;

 private:
  PGresult* r_;
};

// One libpq connection with its prepared statements; used by one thread at a time.
// A broken connection is re-established on the next call, and one the server closed while it
// sat idle (a restart, an idle timeout) is found and re-established before a statement is sent.
class PgConnection {
 public:
  // `health` (when given) hears of every write this connection commits.
  explicit PgConnection(const std::string& url, StoreHealth* health = nullptr);
  ~PgConnection();
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  void exec(const char* sql);
  PgResult query(const char* sql, std::initializer_list<PgParam> params);

 private:
  void ensureOpen(const char* sql);
  // mayCommit: a lost connection may have come after the statement committed.
  PgResult check(PGresult* r, const char* sql, bool mayCommit);

  PGconn* conn_ = nullptr;
  StoreHealth* health_ = nullptr;
  bool closing_ = false;  // the server said it is closing the connection
  bool inBlock_ = false;  // between our BEGIN and its COMMIT or ROLLBACK
  std::unordered_map<std::string, std::string> prepared_;  // sql -> statement name
  std::uint64_t statements_ = 0;
};

// One transaction on a connection; rolled back unless committed.
class PgTransaction {
 public:
  explicit PgTransaction(PgConnection& c) : c_(c) { c_.exec("BEGIN"); }
  ~PgTransaction();
  PgTransaction(const PgTransaction&) = delete;
  PgTransaction& operator=(const PgTransaction&) = delete;
  void commit() {
    c_.exec("COMMIT");
    done_ = true;
  }

 private:
  PgConnection& c_;
  bool done_ = false;
};

}  // namespace hilo::server
