#include "server/storage/postgres_connection.h"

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

PgConnection::PgConnection(const std::string& url) {
  conn_ = PQconnectdb(url.c_str());
  if (PQstatus(conn_) != CONNECTION_OK) {
    std::string message = PQerrorMessage(conn_);
    PQfinish(conn_);
    conn_ = nullptr;
    throw StoreFault("cannot connect to PostgreSQL: " + message);
  }
  // Server notices (NOTICE: ...) are not ours to print.
  PQsetNoticeProcessor(
      conn_, [](void*, const char*) {}, nullptr);
}

PgConnection::~PgConnection() {
  PQfinish(conn_);
}

void PgConnection::ensureOpen() {
  if (PQstatus(conn_) == CONNECTION_OK) return;
  PQreset(conn_);
  prepared_.clear();
  if (PQstatus(conn_) != CONNECTION_OK)
    throw StoreFault(std::string("PostgreSQL connection lost: ") + PQerrorMessage(conn_));
}

PgResult PgConnection::check(PGresult* r, const char* sql) {
  PgResult result(r);
  const auto status = PQresultStatus(r);
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
  const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
  if (state != nullptr && std::strcmp(state, "23505") == 0) throw PgConstraint();
  std::string message = r ? PQresultErrorMessage(r) : PQerrorMessage(conn_);
  // A statement may be gone after a reconnect or failover; prepare again next time.
  prepared_.erase(sql);
  throw StoreFault("PostgreSQL: " + message);
}

void PgConnection::exec(const char* sql) {
  ensureOpen();
  check(PQexec(conn_, sql), sql);
}

PgResult PgConnection::query(const char* sql, std::initializer_list<PgParam> params) {
  ensureOpen();
  auto it = prepared_.find(sql);
  if (it == prepared_.end()) {
    std::string name = "s" + std::to_string(++statements_);
    check(PQprepare(conn_, name.c_str(), sql, 0, nullptr), sql);
    it = prepared_.emplace(sql, std::move(name)).first;
  }
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const auto& p : params) values.push_back(p.isNull ? nullptr : p.value.c_str());
  return check(PQexecPrepared(conn_, it->second.c_str(), static_cast<int>(values.size()),
                              values.data(), nullptr, nullptr, 0),
               sql);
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
