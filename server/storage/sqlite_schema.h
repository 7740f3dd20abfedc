// The SQLite store's schema: its migrations and the version kept in PRAGMA user_version.
#pragma once

#include <span>

#include "server/storage/schema_migrations.h"
#include "server/storage/sqlite_connection.h"

namespace hilo::server {

std::span<const Migration> sqliteMigrations();
int sqliteSchemaVersion(SqliteConnection& c);
// Brings the file's schema to the last of `migrations`; SchemaTooNew when it is past it.
void migrateSqlite(SqliteConnection& c, std::span<const Migration> migrations = sqliteMigrations());

}  // namespace hilo::server
