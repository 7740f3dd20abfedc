// Numbered schema migrations: each database keeps the version it is at, and a start applies
// the ones after it in order, one transaction each.
#pragma once

#include <span>
#include <string>

#include "server/storage/store_fault.h"

namespace hilo::server {

// One step of the schema. Versions count up from 1 with no gaps; a step, once released, is never
// edited: a change is a new step at the end (docs/operations.md, "Adding a migration").
struct Migration {
  int version;
  const char* name;
  const char* sql;
};

// The database's schema is newer than this build knows: an older binary must not serve it, so
// the start fails at once instead of being retried.
class SchemaTooNew : public StoreFault {
 public:
  SchemaTooNew(int stored, int known);
};

// The version the last of `migrations` leaves; 0 for none.
int latestVersion(std::span<const Migration> migrations);

}  // namespace hilo::server
