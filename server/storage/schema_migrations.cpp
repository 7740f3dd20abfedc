/*
 * Words the error for a database newer than the binary, and finds the newest version a migration
 * list reaches.
 */
#include "server/storage/schema_migrations.h"

namespace hilo::server {

SchemaTooNew::SchemaTooNew(int stored, int known)
    : StoreFault("the database's schema is version " + std::to_string(stored) +
                 ", newer than this build of hilo-server knows (version " + std::to_string(known) +
                 "): run a newer hilo-server, or restore the backup taken before the upgrade") {}

int latestVersion(std::span<const Migration> migrations) {
  // Reads only the last entry, so the list must be in ascending order.
  return migrations.empty() ? 0 : migrations.back().version;
}

}  // namespace hilo::server
