#include "server/storage/open_storage.h"

#include <cstdlib>
#include <filesystem>

#include "server/storage/memory_storage.h"
#include "server/storage/postgres_storage.h"
#include "server/storage/sqlite_storage.h"
#include "server/storage/store_fault.h"

namespace hilo::server {

bool isPostgresUrl(const std::string& db) {
  return db.rfind("postgres://", 0) == 0 || db.rfind("postgresql://", 0) == 0;
}

std::unique_ptr<Storage> openStorage(const std::string& db, const StorageOptions& options) {
  if (isPostgresUrl(db))
    return std::make_unique<PostgresStorage>(db, options.connections, options.fitConnections);
  if (db == "memory:") return std::make_unique<MemoryStorage>();
  const std::filesystem::path path(db);
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) throw StoreFault("cannot create " + path.parent_path().string() + ": " + ec.message());
  }
  SqliteOptions sqlite;
  sqlite.fullSync = options.sqliteFullSync;
  sqlite.groupCommit = options.sqliteGroupCommit;
  sqlite.readers = options.connections;
  return std::make_unique<SqliteStorage>(db, sqlite);
}

std::string defaultDatabasePath() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0')
    return (std::filesystem::path(xdg) / "hilo" / "hilo.db").string();
  const char* home = std::getenv("HOME");
  const std::filesystem::path base = home != nullptr && *home != '\0' ? home : ".";
  return (base / ".local" / "share" / "hilo" / "hilo.db").string();
}

}  // namespace hilo::server
