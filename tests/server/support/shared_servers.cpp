#include "tests/server/support/shared_servers.h"

#include <map>
#include <memory>

#include "tests/server/support/test_storage.h"

namespace hilo::server::test {

std::string sharedConfig() {
  // These servers check the protocol's arithmetic (the 32-bit edges, purchases of any size);
  // the earning rules have a server of their own in the cheating-client suite.
  return testConfig(
      R"("logins_per_minute": 0, "account_logins_per_minute": 0, "earning_rules": false, "geo": {"default": {"country": "Nowhere",
    "countryCode": "ZZ"}, "ranges": [{"cidr": "127.0.0.0/8", "country": "India",
    "countryCode": "IN"}]})");
}

std::string freshDatabase(const std::string& kind, const TempDir& dir) {
  if (kind == "sqlite") return dir.file("server.db");
  const std::string url = postgresUrl();
  if (!url.empty()) resetPostgres(url);
  return url;
}

ServerProcess* sharedServer(const std::string& kind) {
  static TempDir dir;
  static std::map<std::string, std::unique_ptr<ServerProcess>> servers;
  auto& server = servers[kind];
  if (!server) {
    const std::string db = freshDatabase(kind, dir);
    if (db.empty()) return nullptr;
    server = std::make_unique<ServerProcess>(db, sharedConfig());
  }
  return server.get();
}

}  // namespace hilo::server::test
