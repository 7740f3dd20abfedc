#pragma once

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/server/support/server_process.h"

namespace hilo::server::test {

// The storage kinds the process tests run hilo-server over.
inline const std::vector<std::string> kServerKinds = {"sqlite", "postgres"};

// The config of the shared servers: logins not limited, loopback located in India.
std::string sharedConfig();

// A title file of the default title with `members` put in (a new file each call, kept for the
// test binary's life).
std::string titleFileWith(const nlohmann::json& members);

// One server per kind for the whole test binary, started on first use; nullptr for
// postgres when no test PostgreSQL runs.
ServerProcess* sharedServer(const std::string& kind);

// A database for a server of that kind of its own: a SQLite file in `dir`, or the
// test PostgreSQL database (emptied first) — "" when PostgreSQL is not available.
std::string freshDatabase(const std::string& kind, const TempDir& dir);

// The test PostgreSQL server itself, stopped and started again through scripts/pg-test.sh's
// pg_ctl, for the cases that restart it under running servers.
struct TestPostgres {
  std::string ctl = std::getenv("HILO_TEST_PG_CTL") ? std::getenv("HILO_TEST_PG_CTL") : "";
  std::string options =
      std::getenv("HILO_TEST_PG_OPTIONS") ? std::getenv("HILO_TEST_PG_OPTIONS") : "";
  bool stop() const { return std::system((ctl + " stop -m fast >/dev/null").c_str()) == 0; }
  bool start() const {
    return std::system((ctl + " start -o '" + options + "' >/dev/null").c_str()) == 0;
  }
};

}  // namespace hilo::server::test
