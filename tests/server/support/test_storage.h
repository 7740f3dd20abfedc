#pragma once

#include <memory>
#include <string>
#include <vector>

#include "server/storage/storage.h"
#include "tests/server/support/temp_dir.h"

namespace hilo::server::test {

// The storage kinds every storage test runs over.
inline const std::vector<std::string> kStorageKinds = {"memory", "sqlite", "postgres"};

// A fresh, empty store of that kind; nullptr for postgres when no test server runs.
// PostgreSQL gets an emptied schema each time.
std::unique_ptr<Storage> makeStorage(const std::string& kind, const TempDir& dir);

// Drops every table of the test database so a suite starts empty.
void resetPostgres(const std::string& url);

}  // namespace hilo::server::test
