#include "server/storage/postgres_connection.h"

#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace hilo::server {

std::string PgResult::text(int row, int column) const {
  if (PQgetisnull(r_, row, column)) return {};
  return std::string(PQgetvalue(r_, row, column),
                     static_cast<std::size_t>(PQgetlength(r_, row, column)));
}

std::int64_t PgResult::integer(int row, int column) const {
  return std::strtoll(PQgetvalue(r_, row, column), nullptr, 10);
}

PgConnection::PgConnection(const std::string& url, StoreHealth* health) : health_(health) {
  conn_ = PQconnectdb(url.c_str());
  if (PQstatus(conn_) != CONNECTION_OK) {
    std::string message = PQerrorMessage(conn_);
    // libpq gives no SQLSTATE for a refused connection; a refused password says so in words.
    const bool refused = message.find("password authentication failed") != std::string::npos ||
                         PQconnectionNeedsPassword(conn_) != 0;
    PQfinish(conn_);
    conn_ = nullptr;
    if (refused) throw PgPermissionDenied("PostgreSQL refused the login: " + message);
    throw StoreFault("cannot connect to PostgreSQL: " + message);
  }
  // Server notices (NOTICE: ...) are not ours to print; a FATAL one while idle means the
  // server is closing this connection (a terminated backend, a shutdown).
  PQsetNoticeReceiver(
      conn_,
      [](void* self, const PGresult* r) {
        const char* severity = PQresultErrorField(r, PG_DIAG_SEVERITY_NONLOCALIZED);
        if (severity != nullptr &&
            (std::strcmp(severity, "FATAL") == 0 || std::strcmp(severity, "PANIC") == 0))
          static_cast<PgConnection*>(self)->closing_ = true;
      },
      this);
}

PgConnection::~PgConnection() {
  PQfinish(conn_);
}

namespace {

bool startsWith(const char* sql, const char* word) {
  return std::strncmp(sql, word, std::strlen(word)) == 0;
}

// Whether a statement that lost its connection may still have committed.
bool mayHaveCommitted(const char* sql, bool idle) {
  if (std::strcmp(sql, "COMMIT") == 0) return true;
  if (!idle) return false;  // inside a block: the server rolls it back
  return !startsWith(sql, "SELECT") && !startsWith(sql, "BEGIN") && !startsWith(sql, "ROLLBACK");
}

bool retryable(const char* state) {
  return state != nullptr && (std::strcmp(state, "40001") == 0 || std::strcmp(state, "40P01") == 0);
}

}  // namespace

void PgConnection::ensureOpen(const char* sql) {
  // Reads what the server sent meanwhile, so a close shows here before anything is sent: a
  // terminated backend sends its error first, then the end of the stream.
  // Asked first, so a quiet socket, the common case, costs one call and no read.
  if (PQtransactionStatus(conn_) == PQTRANS_IDLE) {
    for (int reads = 0; reads < 4; ++reads) {
      pollfd socket{PQsocket(conn_), POLLIN, 0};
      if (poll(&socket, 1, 0) <= 0 || PQconsumeInput(conn_) != 1) break;
    }
  }
  if (PQstatus(conn_) == CONNECTION_OK && !closing_) return;
  // Inside a block the work so far died with the old connection: statements sent on a new one
  // would run outside any block, and a COMMIT there would succeed with nothing to commit.
  if (inBlock_ && std::strcmp(sql, "ROLLBACK") != 0)
    throw PgConnectionLost("PostgreSQL connection lost inside a transaction", false);
  inBlock_ = false;
  closing_ = false;
  PQreset(conn_);
  prepared_.clear();
  if (PQstatus(conn_) != CONNECTION_OK)
    throw StoreFault(std::string("PostgreSQL connection lost: ") + PQerrorMessage(conn_));
}

PgResult PgConnection::check(PGresult* r, const char* sql, bool mayCommit) {
  PgResult result(r);
  const auto status = PQresultStatus(r);
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
  const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
  if (state != nullptr && std::strcmp(state, "23505") == 0) throw PgConstraint();
  std::string message = r ? PQresultErrorMessage(r) : PQerrorMessage(conn_);
  // A statement may be gone after a reconnect or failover; prepare again next time.
  prepared_.erase(sql);
  if (PQstatus(conn_) != CONNECTION_OK) throw PgConnectionLost("PostgreSQL: " + message, mayCommit);
  if (retryable(state)) throw PgRetryable("PostgreSQL: " + message);
  if (state != nullptr && std::strcmp(state, "42501") == 0)
    throw PgPermissionDenied("PostgreSQL: " + message);
  throw StoreFault("PostgreSQL: " + message);
}

void PgConnection::exec(const char* sql) {
  ensureOpen(sql);
  const bool mayCommit = mayHaveCommitted(sql, PQtransactionStatus(conn_) == PQTRANS_IDLE);
  // A COMMIT or ROLLBACK ends the block whatever its outcome.
  const bool begins = startsWith(sql, "BEGIN");
  if (!begins)
    inBlock_ = inBlock_ && std::strcmp(sql, "COMMIT") != 0 && !startsWith(sql, "ROLLBACK");
  check(PQexec(conn_, sql), sql, mayCommit);
  if (begins) inBlock_ = true;
  if (mayCommit && health_ != nullptr) health_->wrote();
}

PgResult PgConnection::query(const char* sql, std::initializer_list<PgParam> params) {
  ensureOpen(sql);
  const bool mayCommit = mayHaveCommitted(sql, PQtransactionStatus(conn_) == PQTRANS_IDLE);
  auto it = prepared_.find(sql);
  if (it == prepared_.end()) {
    std::string name = "s" + std::to_string(++statements_);
    check(PQprepare(conn_, name.c_str(), sql, 0, nullptr), sql, false);
    it = prepared_.emplace(sql, std::move(name)).first;
  }
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const auto& p : params) values.push_back(p.isNull ? nullptr : p.value.c_str());
  auto result = check(PQexecPrepared(conn_, it->second.c_str(), static_cast<int>(values.size()),
                                     values.data(), nullptr, nullptr, 0),
                      sql, mayCommit);
  // A COMMIT, or a write of one statement outside a block, went through.
  if (mayCommit && health_ != nullptr) health_->wrote();
  return result;
}

PgTransaction::~PgTransaction() {
  if (done_) return;
  try {
    c_.exec("ROLLBACK");
  } catch (const StoreFault&) {
    // A lost connection has rolled back already.
  }
}

}  // namespace hilo::server
