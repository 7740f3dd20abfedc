#include "server/storage/open_storage.h"
#include "server/core/log_text.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "server/storage/memory_storage.h"
#include "server/storage/postgres_storage.h"
#include "server/storage/schema_migrations.h"
#include "server/storage/sqlite_storage.h"
#include "server/storage/store_fault.h"

namespace hilo::server {

bool isPostgresUrl(const std::string& db) {
  return db.rfind("postgres://", 0) == 0 || db.rfind("postgresql://", 0) == 0;
}

namespace {

constexpr int kStartAttempts = 5;
constexpr std::chrono::milliseconds kFirstBackoff{200};

// A database restarting or failing over, or a backend ended while the tables are made, cuts
// the start's connection: the whole step runs again (the tables are made under a lock, in one
// transaction, only where missing), doubling the pause, before the start fails with the reason.
std::unique_ptr<Storage> openPostgres(const std::string& url, const StorageOptions& options) {
  auto pause = kFirstBackoff;
  for (int attempt = 1;; ++attempt) {
    try {
      return std::make_unique<PostgresStorage>(url, options.connections, options.fitConnections);
    } catch (const SchemaTooNew&) {
      throw;  // another try would find the same version
    } catch (const PgPermissionDenied& e) {
      throw PgPermissionDenied(std::string(e.what()) +
                               " (the role needs to own the database or the grants in "
                               "docs/operations.md; not retried)");
    } catch (const StoreFault& e) {
      if (attempt == kStartAttempts)
        throw StoreFault("PostgreSQL start failed after " + std::to_string(attempt) +
                         " attempts: " + e.what());
      spdlog::warn("event=storage_open_retry attempt={} of={} wait_ms={} detail={}", attempt,
                   kStartAttempts, pause.count(), logQuoted(e.what()));
      std::this_thread::sleep_for(pause);
      pause *= 2;
    }
  }
}

}  // namespace

std::unique_ptr<Storage> openStorage(const std::string& db, const StorageOptions& options) {
  if (isPostgresUrl(db)) return openPostgres(db, options);
  if (db == "memory:") return std::make_unique<MemoryStorage>();
  const std::filesystem::path path(db);
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) throw StoreFault("cannot create " + path.parent_path().string() + ": " + ec.message());
  }
  SqliteOptions sqlite;
  sqlite.sync = options.sqliteSync;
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
