#include "tests/server/support/shared_servers.h"

#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "server/domain/title.h"

#include "tests/server/support/test_storage.h"

namespace hilo::server::test {

std::string titleFileWith(const nlohmann::json& members) {
  static TempDir dir;
  static int files = 0;
  const Title title = defaultTitle();
  nlohmann::json j = {{"id", title.id}, {"currencies", title.currencies}};
  j["catalog"] = nlohmann::json::array();
  for (const auto& [id, item] : title.catalog)
    j["catalog"].push_back({{"item_id", id}, {"price", item.price}, {"currency", item.currency}});
  j.update(members);
  const std::string file = dir.file("title-" + std::to_string(files++) + ".json");
  std::ofstream(file) << j.dump();
  return file;
}

std::string sharedConfig() {
  // These servers check the protocol's arithmetic (the 32-bit edges, purchases of any size);
  // the earning rules, the review of young accounts and of players sharing an address and the
  // new accounts an address may make (every player here logs in from loopback) have servers of
  // their own.
  static const std::string title = titleFileWith({{"review_account_age_seconds", 0},
                                                  {"review_sharing", false},
                                                  {"accounts_per_address_per_hour", 0}});
  return testConfig(
      R"("logins_per_minute": 0, "account_logins_per_minute": 0, "earning_rules": false, "geo": {"default": {"country": "Nowhere",
    "countryCode": "ZZ"}, "ranges": [{"cidr": "127.0.0.0/8", "country": "India",
    "countryCode": "IN"}]}, "titles": [")" +
      title + R"("])");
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
