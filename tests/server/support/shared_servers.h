#pragma once

#include <string>
#include <vector>

#include "tests/server/support/server_process.h"

namespace hilo::server::test {

// The storage kinds the process tests run hilo-server over.
inline const std::vector<std::string> kServerKinds = {"sqlite", "postgres"};

// The config of the shared servers: logins not limited, loopback located in India.
std::string sharedConfig();

// One server per kind for the whole test binary, started on first use; nullptr for
// postgres when no test PostgreSQL runs.
ServerProcess* sharedServer(const std::string& kind);

// A database for a server of that kind of its own: a SQLite file in `dir`, or the
// test PostgreSQL database (emptied first) — "" when PostgreSQL is not available.
std::string freshDatabase(const std::string& kind, const TempDir& dir);

}  // namespace hilo::server::test
