/*
 * Builds an empty store of the kind a test names, wiping the PostgreSQL test database first.
 */
#include "tests/server/support/test_storage.h"

#include "server/storage/memory_storage.h"
#include "server/storage/postgres_connection.h"
#include "server/storage/postgres_storage.h"
#include "server/storage/sqlite_storage.h"
#include "tests/server/support/server_process.h"

namespace hilo::server::test {

void resetPostgres(const std::string& url) {
  // CASCADE takes the tables along with the schema, which must then be made again for new ones to
  // have a place.
  PgConnection c(url);
  c.exec("DROP SCHEMA IF EXISTS public CASCADE");
  c.exec("CREATE SCHEMA public");
}

std::unique_ptr<Storage> makeStorage(const std::string& kind, const TempDir& dir) {
  if (kind == "memory") return std::make_unique<MemoryStorage>();
  if (kind == "sqlite") return std::make_unique<SqliteStorage>(dir.file("test.db"));
  // Every kind but the two above ends up here.
  const std::string url = postgresUrl();
  if (url.empty()) return nullptr;
  resetPostgres(url);
  return std::make_unique<PostgresStorage>(url, 4);
}

}  // namespace hilo::server::test
