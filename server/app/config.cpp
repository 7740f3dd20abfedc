#include "server/app/config.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace hilo::server {

namespace {

using nlohmann::json;

Error bad(const std::string& what) {
  return fail(ErrorCode::InvalidRequest, "config: " + what);
}

Result<GeoAnswer> geoAnswer(const json& j) {
  if (!j.is_object() || !j.value("country", json()).is_string() ||
      !j.value("countryCode", json()).is_string())
    return bad("geo entries need text country and countryCode");
  return GeoAnswer{j["country"].get<std::string>(), j["countryCode"].get<std::string>()};
}

Result<Done> loadGeo(const json& geo, GeoTable& table) {
  GeoAnswer fallback{"United States", "US"};
  if (geo.contains("default")) {
    auto answer = geoAnswer(geo["default"]);
    if (!answer) return answer.error();
    fallback = *answer;
  }
  table = GeoTable(fallback);
  for (const auto& range : geo.value("ranges", json::array())) {
    auto answer = geoAnswer(range);
    if (!answer) return answer.error();
    Result<Done> added =
        range.contains("cidr") && range["cidr"].is_string()
            ? table.addCidr(range["cidr"].get<std::string>(), *answer)
        : range.value("from", json()).is_string() && range.value("to", json()).is_string()
            ? table.addRange(range["from"].get<std::string>(), range["to"].get<std::string>(),
                             *answer)
            : Result<Done>(bad("a geo range needs cidr or from and to"));
    if (!added) return added.error();
  }
  return Done{};
}

Result<PasswordCost> passwordCost(const std::string& name) {
  if (name == "interactive") return PasswordCost::Interactive;
  if (name == "moderate") return PasswordCost::Moderate;
  if (name == "minimum") return PasswordCost::Minimum;
  return bad("password_cost must be interactive, moderate or minimum");
}

Result<Done> applyJson(const json& j, ServerConfig& c) {
  try {
    if (j.contains("listen")) c.listen = j["listen"].get<std::string>();
    if (j.contains("db")) c.db = j["db"].get<std::string>();
    if (j.contains("titles")) c.titleFiles = j["titles"].get<std::vector<std::string>>();
    if (j.contains("threads")) c.threads = j["threads"].get<std::size_t>();
    if (j.contains("log_level")) c.logLevel = j["log_level"].get<std::string>();
    if (j.contains("idle_timeout_seconds"))
      c.idleTimeoutSeconds = j["idle_timeout_seconds"].get<std::int64_t>();
    if (j.contains("test_mode")) c.testMode = j["test_mode"].get<bool>();
    if (j.contains("db_connections"))
      c.storage.connections = j["db_connections"].get<std::size_t>();
    if (j.contains("sqlite_full_sync"))
      c.storage.sqliteFullSync = j["sqlite_full_sync"].get<bool>();
    if (j.contains("session_ttl_seconds"))
      c.backend.sessionTtlSeconds = j["session_ttl_seconds"].get<std::int64_t>();
    if (j.contains("earning_rules")) c.backend.earningRules = j["earning_rules"].get<bool>();
    if (j.contains("password_cost")) {
      auto cost = passwordCost(j["password_cost"].get<std::string>());
      if (!cost) return cost.error();
      c.backend.passwordCost = *cost;
    }
    if (j.contains("payout_player_field"))
      c.backend.payout.playerField = j["payout_player_field"].get<std::string>();
    if (j.contains("payout_required_fields"))
      c.backend.payout.requiredFields = j["payout_required_fields"].get<std::vector<std::string>>();
    if (j.contains("logins_per_minute"))
      c.router.loginsPerMinute = j["logins_per_minute"].get<double>();
    if (j.contains("login_burst")) c.router.loginBurst = j["login_burst"].get<double>();
    if (j.contains("session_calls_per_minute"))
      c.router.callsPerMinute = j["session_calls_per_minute"].get<double>();
    if (j.contains("session_call_burst"))
      c.router.callBurst = j["session_call_burst"].get<double>();
    if (j.contains("web_root")) c.router.webRoot = j["web_root"].get<std::string>();
    if (j.contains("cors_origins"))
      c.router.corsOrigins = j["cors_origins"].get<std::vector<std::string>>();
    if (j.contains("admin_token_hash"))
      c.router.adminTokenHash = j["admin_token_hash"].get<std::string>();
    if (j.contains("admin_token"))
      return bad("admin_token is not kept in the clear; set admin_token_hash (see operations doc)");
    if (j.contains("geo")) {
      auto geo = loadGeo(j["geo"], c.router.geo);
      if (!geo) return geo.error();
    }
  } catch (const json::exception& e) {
    return bad(std::string("a value has the wrong type: ") + e.what());
  }
  return Done{};
}

}  // namespace

Result<Done> loadConfigFile(const std::string& path, ServerConfig& config) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return bad("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  json j = json::parse(text.str(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return bad(path + " is not a JSON object");
  return applyJson(j, config);
}

Result<std::pair<std::string, unsigned short>> splitListen(const std::string& listen) {
  const auto colon = listen.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == listen.size())
    return bad("listen must be HOST:PORT");
  std::string host = listen.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  unsigned long port = 0;
  try {
    std::size_t used = 0;
    port = std::stoul(listen.substr(colon + 1), &used);
    if (used != listen.size() - colon - 1) port = 70000;
  } catch (const std::exception&) {
    port = 70000;
  }
  if (port > 65535) return bad("listen port must be 0 to 65535");
  return std::pair{host, static_cast<unsigned short>(port)};
}

}  // namespace hilo::server
