// Opens the store a database setting names.
#pragma once

#include <memory>
#include <string>

#include "server/storage/sqlite_sync.h"
#include "server/storage/storage.h"

namespace hilo::server {

struct StorageOptions {
  SqliteSync sqliteSync = SqliteSync::Full;
  bool sqliteGroupCommit = true;
  std::size_t connections = 8;
  // PostgreSQL: fewer connections when the server takes fewer (a default pool size).
  bool fitConnections = false;
};

// "postgres://…" or "postgresql://…" opens PostgreSQL, "memory:" an in-process
// store, anything else is a SQLite file path (its folder is created when missing).
// Throws StoreFault when the store cannot be opened; PostgreSQL's start is tried a few times,
// with a short pause between, before it fails.
std::unique_ptr<Storage> openStorage(const std::string& db, const StorageOptions& options);

// The SQLite file in the user's data dir: $XDG_DATA_HOME/hilo/hilo.db or
// ~/.local/share/hilo/hilo.db.
std::string defaultDatabasePath();

bool isPostgresUrl(const std::string& db);

}  // namespace hilo::server
