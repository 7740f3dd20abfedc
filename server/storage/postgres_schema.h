// The PostgreSQL store's schema: its migrations and the versions kept in schema_migrations.
#pragma once

#include <span>

#include "server/storage/postgres_connection.h"
#include "server/storage/schema_migrations.h"

namespace hilo::server {

std::span<const Migration> postgresMigrations();
int postgresSchemaVersion(PgConnection& c);
// Brings the database's schema to the last of `migrations`, each step in a transaction of its
// own under an advisory lock; SchemaTooNew when the database is past it.
void migratePostgres(PgConnection& c, std::span<const Migration> migrations = postgresMigrations());

}  // namespace hilo::server
