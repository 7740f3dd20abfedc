/*
 * Reads the server's JSON config file into a ServerConfig and works out the settings that depend
 * on others. loadConfigFile parses the file, and applyJson hands each top-level key to its reader
 * in one table, which checks the value and stores it; the first refusal ends the load with an
 * error naming the problem. Keys are applied in name order, not file order, because the JSON
 * object type keeps them sorted, and some keys rely on that. The thread and pool defaults and the
 * console's address are derived from a filled config, so those calls belong after the load.
 */
#include "server/app/config.h"

#include <arpa/inet.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

namespace hilo::server {

namespace {

using nlohmann::json;

// All refusals made here share the InvalidRequest code and the "config: " prefix, so a message can
// be traced to the configuration wherever it is printed.
Error bad(const std::string& what) {
  return fail(ErrorCode::InvalidRequest, "config: " + what);
}

// value() gives null for a missing key, so missing and non-text fields fail the same test. The
// object check comes first because value() throws on other types, and the const [] lookups below
// need keys known to exist.
Result<GeoAnswer> geoAnswer(const json& j) {
  if (!j.is_object() || !j.value("country", json()).is_string() ||
      !j.value("countryCode", json()).is_string())
    return bad("geo entries need text country and countryCode");
  return GeoAnswer{j["country"].get<std::string>(), j["countryCode"].get<std::string>()};
}

// Builds the table from "default" and "ranges", both optional. Each range carries its own country
// and countryCode beside its bounds, so geoAnswer reads the default and the ranges alike.
Result<Done> loadGeo(const json& geo, GeoTable& table) {
  GeoAnswer fallback{"United States", "US"};
  if (geo.contains("default")) {
    auto answer = geoAnswer(geo["default"]);
    if (!answer) return answer.error();
    fallback = *answer;
  }
  // Replaces the whole table, dropping ranges it held before, and must come before the loop that
  // adds to it. An error further down leaves the table with only the ranges added so far.
  table = GeoTable(fallback);
  for (const auto& range : geo.value("ranges", json::array())) {
    auto answer = geoAnswer(range);
    if (!answer) return answer.error();
    // cidr wins when an entry has both forms. contains() and value() can be used on range because
    // geoAnswer has already refused anything but an object.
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

// The names are matched exactly, in lower case. An empty name gets the same refusal as an unknown
// one, which the password_cost reader uses for values that are not text.
Result<PasswordCost> passwordCost(const std::string& name) {
  if (name == "interactive") return PasswordCost::Interactive;
  if (name == "moderate") return PasswordCost::Moderate;
  if (name == "minimum") return PasswordCost::Minimum;
  return bad("password_cost must be interactive, moderate or minimum");
}

// Each key's reader: refuses a value of the wrong type or range with one line naming the key
// and what it takes.
using KeyReader = std::function<Result<Done>(const json&, ServerConfig&)>;

// Gives one shape to the readers' messages, for example "config: threads takes a whole number from
// 1 to 1024".
Error takes(const std::string& key, const std::string& what) {
  return bad(key + " takes " + what);
}

// Makes a reader for a whole number from lo to hi, both included, with at picking the field to
// set. The lambda captures by value because it lives on in the static table after this call has
// returned. Fields of an unsigned type need lo of at least 0, or the cast would wrap.
template <typename T>
KeyReader integerAt(const std::string& key, std::int64_t lo, std::int64_t hi,
                    std::function<T&(ServerConfig&)> at) {
  return [=](const json& v, ServerConfig& c) -> Result<Done> {
    const std::string range =
        "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
    // True for signed and unsigned JSON integers but not for floats, so 4 passes and 4.0 is
    // refused.
    if (!v.is_number_integer()) return takes(key, range);
    // JSON numbers without a sign arrive unsigned, and may not fit in a signed one.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(hi))
      return takes(key, range);
    if (v.get<std::int64_t>() < lo || v.get<std::int64_t>() > hi) return takes(key, range);
    // The range checks come first so that this cast cannot lose digits, given a T that holds both
    // lo and hi.
    at(c) = static_cast<T>(v.get<std::int64_t>());
    return Done{};
  };
}

// Takes whole and fractional numbers alike, up to and including 1e9. Writing the lower bound as
// !(x >= 0) would also turn away a NaN, which x < 0 would let through.
KeyReader rate(const std::string& key, std::function<double&(ServerConfig&)> at) {
  return [=](const json& v, ServerConfig& c) -> Result<Done> {
    if (!v.is_number() || !(v.get<double>() >= 0) || v.get<double>() > 1e9)
      return takes(key, "a number from 0 (off) up");
    at(c) = v.get<double>();
    return Done{};
  };
}

// The text keys in the table leave nonEmpty at true, so "" is refused for them. Leaving the key
// out of the file keeps whatever the config already holds.
KeyReader text(const std::string& key, std::function<std::string&(ServerConfig&)> at,
               bool nonEmpty = true) {
  return [=](const json& v, ServerConfig& c) -> Result<Done> {
    if (!v.is_string() || (nonEmpty && v.get<std::string>().empty()))
      return takes(key, nonEmpty ? "a non-empty text" : "a text");
    at(c) = v.get<std::string>();
    return Done{};
  };
}

// The list replaces the field's former content rather than adding to it, and an empty list is
// accepted. Elements gather in out first, so a bad one leaves the field as it was.
KeyReader texts(const std::string& key,
                std::function<std::vector<std::string>&(ServerConfig&)> at) {
  return [=](const json& v, ServerConfig& c) -> Result<Done> {
    if (!v.is_array()) return takes(key, "a list of texts");
    std::vector<std::string> out;
    for (const auto& e : v) {
      if (!e.is_string() || e.get<std::string>().empty()) return takes(key, "a list of texts");
      out.push_back(e.get<std::string>());
    }
    at(c) = std::move(out);
    return Done{};
  };
}

// A hash as `hilo-server admin hash-token` prints it: 64 hex digits, either case, kept in
// lower case as hashToken() makes them. Anything else could never match, and would lock the
// operator out of a server that had started.
KeyReader tokenHash(const std::string& key, std::function<std::string&(ServerConfig&)> at) {
  return [=](const json& v, ServerConfig& c) -> Result<Done> {
    // A value that is not text becomes an empty one and fails the length test, so a single refusal
    // covers both cases.
    std::string hash = v.is_string() ? v.get<std::string>() : std::string();
    if (hash.size() != 64 || hash.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      return takes(key, "64 hex digits (hilo-server admin hash-token prints them)");
    // Only A to F can still need folding, since the check above has ruled out other letters.
    for (char& ch : hash)
      if (ch >= 'A' && ch <= 'F') ch = static_cast<char>(ch - 'A' + 'a');
    at(c) = std::move(hash);
    return Done{};
  };
}

// Takes JSON booleans only: 1 and "true" are refused.
KeyReader flag(const std::string& key, std::function<bool&(ServerConfig&)> at) {
  return [=](const json& v, ServerConfig& c) -> Result<Done> {
    if (!v.is_boolean()) return takes(key, "true or false");
    at(c) = v.get<bool>();
    return Done{};
  };
}

// The table is built on the first call and shared from then on. A key is known to the config file
// only if it has an entry here; applyJson refuses others. The name passed to a reader is used only
// in its messages, so it has to be kept equal to the entry's key by hand.
const std::map<std::string, KeyReader>& keyReaders() {
  static const std::map<std::string, KeyReader> readers = {
      {"listen",
       [](const json& v, ServerConfig& c) -> Result<Done> {
         // splitListen serves only as a check here. The field keeps the text as written, and
         // consoleListenOf splits it again when it needs the port.
         if (!v.is_string() || !splitListen(v.get<std::string>()))
           return takes("listen", "HOST:PORT with a port from 0 to 65535");
         c.listen = v.get<std::string>();
         return Done{};
       }},
      {"console_listen",
       [](const json& v, ServerConfig& c) -> Result<Done> {
         if (!v.is_string() || !splitListen(v.get<std::string>()))
           return takes("console_listen", "HOST:PORT with a port from 0 to 65535");
         // Once set, this address is used as it stands and consoleListenOf derives none.
         c.consoleListen = v.get<std::string>();
         return Done{};
       }},
      {"db", text("db", [](ServerConfig& c) -> std::string& { return c.db; })},
      {"titles", texts(
                     "titles", [](ServerConfig & c) -> auto& { return c.titleFiles; })},
      {"threads", integerAt<std::size_t>(
                      "threads", 1, 1024, [](ServerConfig & c) -> auto& { return c.threads; })},
      {"log_level",
       [](const json& v, ServerConfig& c) -> Result<Done> {
         // The log writes "warning"; "warn" is taken too, as configs have it.
         static const std::vector<std::string> levels = {"trace", "debug", "info",     "warn",
                                                         "warning", "error", "critical", "off"};
         if (!v.is_string() ||
             std::find(levels.begin(), levels.end(), v.get<std::string>()) == levels.end())
           return takes("log_level", "one of trace, debug, info, warning (or warn), error, critical, off");
         // Stored as given, so "warn" and "warning" remain two spellings that users of logLevel
         // must both accept.
         c.logLevel = v.get<std::string>();
         return Done{};
       }},
      {"idle_timeout_seconds", integerAt<std::int64_t>(
                                   "idle_timeout_seconds", 1, 86400,
                                   [](ServerConfig & c) -> auto& { return c.idleTimeoutSeconds; })},
      {"max_connections", integerAt<std::size_t>(
                              "max_connections", 0, 10'000'000,
                              [](ServerConfig& c) -> auto& { return c.maxConnections; })},
      {"probe_readers", integerAt<std::size_t>(
                            "probe_readers", 1, 100'000,
                            [](ServerConfig& c) -> auto& { return c.router.probeReaders; })},
      {"file_readers", integerAt<std::size_t>(
                           "file_readers", 1, 100'000,
                           [](ServerConfig& c) -> auto& { return c.router.fileReaders; })},
      {"health_probe_seconds", integerAt<std::int64_t>(
                                   "health_probe_seconds", 1, 3600,
                                   [](ServerConfig & c) -> auto& { return c.healthProbeSeconds; })},
      {"test_mode", flag(
                        "test_mode", [](ServerConfig & c) -> auto& { return c.testMode; })},
      {"db_connections", integerAt<std::size_t>(
                             "db_connections", 1, 1024,
                             [](ServerConfig & c) -> auto& { return c.storage.connections; })},
      {"sqlite_full_sync",
       [](const json& v, ServerConfig& c) -> Result<Done> {
         // The older switch: true keeps answered writes through a power cut, false only
         // through a killed process.
         if (!v.is_boolean()) return takes("sqlite_full_sync", "true or false");
         // Sets the same field as sqlite_sync. When a file has both keys, sqlite_sync sorts later
         // and decides.
         c.storage.sqliteSync = v.get<bool>() ? SqliteSync::Full : SqliteSync::Normal;
         return Done{};
       }},
      {"sqlite_sync",
       [](const json& v, ServerConfig& c) -> Result<Done> {
         static const std::map<std::string, SqliteSync> modes = {
             {"full", SqliteSync::Full},
             {"overlapped", SqliteSync::Overlapped},
             {"normal", SqliteSync::Normal},
             {"off", SqliteSync::Off},
             {"answer_first", SqliteSync::AnswerFirst}};
         // The type test guards get<std::string>(), which throws on other types; end() stands for
         // not text and for not found.
         auto mode = v.is_string() ? modes.find(v.get<std::string>()) : modes.end();
         if (mode == modes.end())
           return takes("sqlite_sync", "one of full, overlapped, normal, off");
         // answer_first is accepted at this point even without test_mode, because test_mode sorts
         // later and has not been read yet. loadConfigFile makes that check once all keys are in.
         c.storage.sqliteSync = mode->second;
         return Done{};
       }},
      {"sqlite_group_commit",
       flag(
           "sqlite_group_commit",
           [](ServerConfig & c) -> auto& { return c.storage.sqliteGroupCommit; })},
      {"session_ttl_seconds",
       integerAt<std::int64_t>(
           "session_ttl_seconds", 0, std::int64_t{10} * 365 * 86400,
           [](ServerConfig & c) -> auto& { return c.backend.sessionTtlSeconds; })},
      {"session_cache_mib",
       [](const json& v, ServerConfig& c) -> Result<Done> {
         // A number written without a minus sign parses as unsigned, so this type test refuses
         // negative values as well as fractions.
         if (!v.is_number_unsigned() || v.get<std::uint64_t>() > 1'048'576)
           return takes("session_cache_mib", "a whole number from 0 to 1048576");
         // Turns MiB into bytes: 256 becomes 268435456. The largest accepted value, 2^20 MiB,
         // gives 2^40 bytes, which fits a 64-bit size_t.
         c.backend.sessionCacheBytes = static_cast<std::size_t>(v.get<std::uint64_t>()) << 20;
         return Done{};
       }},
      {"ad_network_keys",
       [](const json& v, ServerConfig& c) -> Result<Done> {
         const char* what = "an object of key id -> Ed25519 public key (64 hex digits)";
         if (!v.is_object()) return takes("ad_network_keys", what);
         std::map<std::string, std::string> keys;
         for (const auto& [id, key] : v.items()) {
           if (!key.is_string()) return takes("ad_network_keys", what);
           keys[id] = key.get<std::string>();
         }
         // The keys are checked as a set before they touch the config, so one bad key adds none of
         // them.
         if (!parsePublicKeys(keys)) return takes("ad_network_keys", what);
         c.backend.rewardKeys.keys.insert(keys.begin(), keys.end());
         return Done{};
       }},
      {"partner_postback_secrets",
       [](const json& v, ServerConfig& c) -> Result<Done> {
         const char* what = "an object of partner id -> secret of at least 16 bytes";
         if (!v.is_object()) return takes("partner_postback_secrets", what);
         for (const auto& [id, secret] : v.items()) {
           // The length is counted in bytes. Secrets are stored one at a time, so those ahead of a
           // bad entry stay in the config when the load fails.
           if (id.empty() || !secret.is_string() || secret.get<std::string>().size() < 16)
             return takes("partner_postback_secrets", what);
           c.backend.partners.secrets[id] = secret.get<std::string>();
         }
         return Done{};
       }},
      {"partner_standin",
       [](const json& v, ServerConfig& c) -> Result<Done> {
         const char* what = "{\"secret\": at least 16 bytes, \"partner\": a text}";
         if (!v.is_object() || !v.contains("secret") || !v["secret"].is_string() ||
             v["secret"].get<std::string>().size() < 16)
           return takes("partner_standin", what);
         // Filled aside and handed over at the end, so a refused value changes nothing in the
         // config. Without "partner", the options' own default name stays.
         PartnerStandInOptions o;
         o.secret = v["secret"].get<std::string>();
         if (v.contains("partner")) {
           if (!v["partner"].is_string() || v["partner"].get<std::string>().empty())
             return takes("partner_standin", what);
           o.partner = v["partner"].get<std::string>();
         }
         // The stand-in is that partner: its postbacks verify under its own secret.
         c.backend.partners.secrets[o.partner] = o.secret;
         // Has to follow the line above: moving o first would take away the name and secret that
         // are copied there.
         c.router.partnerStandIn = std::move(o);
         return Done{};
       }},
      {"ad_network_standin",
       [](const json& v, ServerConfig& c) -> Result<Done> {
         const char* what =
             "{\"seed\": 64 hex digits, \"key_id\": a text, \"video_seconds\": 0 to 600}";
         if (!v.is_object() || !v.contains("seed") || !v["seed"].is_string())
           return takes("ad_network_standin", what);
         AdNetworkStandInOptions o;
         o.seedHex = v["seed"].get<std::string>();
         if (v.contains("key_id")) {
           if (!v["key_id"].is_string() || v["key_id"].get<std::string>().empty())
             return takes("ad_network_standin", what);
           o.keyId = v["key_id"].get<std::string>();
         }
         if (v.contains("video_seconds")) {
           // Whole and fractional seconds are taken, with 0 and 600 both allowed.
           if (!v["video_seconds"].is_number() || v["video_seconds"].get<double>() < 0 ||
               v["video_seconds"].get<double>() > 600)
             return takes("ad_network_standin", what);
           o.videoSeconds = v["video_seconds"].get<double>();
         }
         // The seed's form is not tested separately: deriving the public key from it does that,
         // and an empty result means the seed is refused.
         const std::string publicKey = standInPublicKey(o.seedHex);
         if (publicKey.empty()) return takes("ad_network_standin", what);
         // The stand-in is the network: its callbacks verify against its own key.
         c.backend.rewardKeys.keys[o.keyId] = publicKey;
         // Moved last, since keyId is still needed for the entry above.
         c.router.adNetworkStandIn = std::move(o);
         return Done{};
       }},
      {"ad_network_keys_file",
       text(
           "ad_network_keys_file",
           [](ServerConfig & c) -> auto& { return c.backend.rewardKeys.keysFile; })},
      {"verified_view_window_seconds",
       integerAt<std::int64_t>(
           "verified_view_window_seconds", 60, 7 * 86400,
           [](ServerConfig & c) -> auto& { return c.backend.rewardKeys.windowSeconds; })},
      {"earning_rules",
       flag(
           "earning_rules", [](ServerConfig & c) -> auto& { return c.backend.earningRules; })},
      {"password_cost",
       [](const json& v, ServerConfig& c) -> Result<Done> {
         // A value that is not text is passed on as an empty name, which passwordCost refuses with
         // its list of choices.
         auto cost = passwordCost(v.is_string() ? v.get<std::string>() : "");
         if (!cost) return cost.error();
         c.backend.passwordCost = *cost;
         return Done{};
       }},
      {"password_hash_slots",
       integerAt<std::size_t>("password_hash_slots", 0, 256,
                              [](ServerConfig& c) -> auto& { return c.backend.passwordHashSlots; })},
      {"payout_player_field", text(
                                  "payout_player_field", [](ServerConfig & c) -> auto& {
                                    return c.backend.payout.playerField;
                                  })},
      {"payout_required_fields", texts(
                                     "payout_required_fields", [](ServerConfig & c) -> auto& {
                                       return c.backend.payout.requiredFields;
                                     })},
      {"logins_per_minute", rate(
                                "logins_per_minute", [](ServerConfig & c) -> auto& {
                                  return c.router.loginsPerMinute;
                                })},
      {"login_burst",
       rate(
           "login_burst", [](ServerConfig & c) -> auto& { return c.router.loginBurst; })},
      {"session_calls_per_minute", rate(
                                       "session_calls_per_minute", [](ServerConfig & c) -> auto& {
                                         return c.router.callsPerMinute;
                                       })},
      {"session_call_burst",
       rate(
           "session_call_burst", [](ServerConfig & c) -> auto& { return c.router.callBurst; })},
      {"log_file", text("log_file", [](ServerConfig& c) -> auto& { return c.logFile; })},
      {"web_root", text(
                       "web_root", [](ServerConfig & c) -> auto& { return c.router.webRoot; })},
      {"console_root",
       text("console_root", [](ServerConfig& c) -> auto& { return c.router.console.root; })},
      {"console_idle_seconds",
       integerAt<std::int64_t>(
           "console_idle_seconds", 60, 86400,
           [](ServerConfig& c) -> auto& { return c.router.console.idleSeconds; })},
      {"console_session_seconds",
       integerAt<std::int64_t>(
           "console_session_seconds", 60, 7 * 86400,
           [](ServerConfig& c) -> auto& { return c.router.console.maxSeconds; })},
      {"cors_origins",
       texts(
           "cors_origins", [](ServerConfig & c) -> auto& { return c.router.corsOrigins; })},
      {"account_logins_per_minute",
       rate("account_logins_per_minute",
            [](ServerConfig& c) -> auto& { return c.router.accountLoginsPerMinute; })},
      {"account_login_burst",
       rate("account_login_burst",
            [](ServerConfig& c) -> auto& { return c.router.accountLoginBurst; })},
      {"admin_calls_per_minute",
       rate("admin_calls_per_minute",
            [](ServerConfig& c) -> auto& { return c.router.adminCallsPerMinute; })},
      {"admin_call_burst",
       rate("admin_call_burst", [](ServerConfig& c) -> auto& { return c.router.adminCallBurst; })},
      {"trusted_proxies",
       [](const json& v, ServerConfig& c) -> Result<Done> {
         const auto refuse = [] { return takes("trusted_proxies", "a list of IP addresses"); };
         if (!v.is_array()) return refuse();
         std::vector<std::string> out;
         for (const auto& e : v) {
           if (!e.is_string()) return refuse();
           in6_addr v6{};
           in_addr v4{};
           const std::string a = e.get<std::string>();
           // inet_pton returns 1 only for a complete numeric address, so host names and network
           // ranges are refused. The parsed bytes are dropped; the text as written is what is
           // kept.
           if (inet_pton(AF_INET6, a.c_str(), &v6) != 1 && inet_pton(AF_INET, a.c_str(), &v4) != 1)
             return refuse();
           out.push_back(a);
         }
         c.router.trustedProxies = std::move(out);
         return Done{};
       }},
      {"admin_token_hash",
       tokenHash(
           "admin_token_hash", [](ServerConfig & c) -> auto& { return c.router.adminTokenHash; })},
      {"metrics_token_hash",
       tokenHash("metrics_token_hash",
                 [](ServerConfig& c) -> auto& { return c.router.metricsTokenHash; })},
      {"admin_token",
       [](const json&, ServerConfig&) -> Result<Done> {
         // This entry exists to give a helpful refusal instead of "unknown key". It fails for any
         // value and does not repeat the value in the message.
         return bad(
             "admin_token is not kept in the clear; set admin_token_hash (see operations doc)");
       }},
      {"geo",
       [](const json& v, ServerConfig& c) -> Result<Done> {
         // loadGeo calls value() on what it is given, which throws on anything but an object, so
         // that is ruled out first.
         if (!v.is_object()) return takes("geo", "an object of default and ranges");
         return loadGeo(v, c.router.geo);
       }},
  };
  return readers;
}

// Stops at the first refusal, and the keys applied before it stay set, so a config whose load
// failed is only partly filled and should not be used.
Result<Done> applyJson(const json& j, ServerConfig& c) {
  try {
    for (const auto& [key, value] : j.items()) {
      auto reader = keyReaders().find(key);
      // A misspelt key ends the load instead of being skipped, so a setting cannot be lost without
      // notice.
      if (reader == keyReaders().end()) return bad("unknown key " + key);
      auto read = reader->second(value, c);
      if (!read) return read.error();
    }
  } catch (const json::exception& e) {
    // Turns a JSON library exception from a reader into an ordinary Error, so callers have only a
    // Result to check. Exceptions of other types pass through.
    return bad(std::string("a value has the wrong type: ") + e.what());
  }
  return Done{};
}

}  // namespace

// Writes over the config passed in: keys missing from the file keep the values it came with, so
// defaults have to be in place before the call.
Result<Done> loadConfigFile(const std::string& path, ServerConfig& config) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return bad("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  // The false turns parse exceptions off. A syntax error, or an empty file, then gives a discarded
  // value, which the next line refuses along with arrays and plain values.
  json j = json::parse(text.str(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return bad(path + " is not a JSON object");
  // All keys are applied before the test below, which combines two of them and so cannot sit in a
  // single key's reader.
  auto applied = applyJson(j, config);
  if (!applied) return applied;
  // Answers writes a power cut can take back: only a test server may, to show the loss.
  if (config.storage.sqliteSync == SqliteSync::AnswerFirst && !config.testMode)
    return takes("sqlite_sync", "answer_first only with test_mode");
  return Done{};
}

// Fills in only counts that are still 0, meaning not set; the readers for threads and
// db_connections start at 1, so a file cannot ask for 0. With 8 cores and 1024 descriptors,
// Postgres gets 16 * 8 = 128 threads, cut to 1024 / 16 = 64, and 65 connections. Any other
// database gets 4 * 8 = 32 threads and 33 connections. The descriptor limit never takes a Postgres
// server below 16 threads.
void defaultThreadsAndPool(ServerConfig& config, unsigned cores, std::size_t descriptorLimit) {
  const bool postgres = isPostgresUrl(config.db);
  // A core count of 0, which the standard library reports when it cannot tell, is treated as one
  // core.
  const std::size_t perCore = std::max(1u, cores);
  if (config.threads == 0)
    config.threads = postgres ? std::max<std::size_t>(
                                    16, std::min(std::clamp<std::size_t>(16 * perCore, 64, 512),
                                                 descriptorLimit / 16))
                              : std::clamp<std::size_t>(4 * perCore, 16, 256);
  // Comes after the thread count is settled, because the pool is sized from it: one connection
  // more than there are threads, held to 64 without Postgres. There, 256 threads still get 64
  // connections.
  if (config.storage.connections == 0) {
    config.storage.connections =
        postgres ? config.threads + 1 : std::min<std::size_t>(config.threads + 1, 64);
    // Set only along with a derived pool size; a configured db_connections leaves this flag as it
    // was.
    config.storage.fitConnections = postgres;
  }
}

// Without an address of its own, the console gets the port after the game's, on loopback only:
// 8080 gives 8081. If the game's port is 0, is 65535 and so has no successor, or cannot be read,
// the result is port 0, which lets the system choose a free one at bind time.
std::string consoleListenOf(const ServerConfig& config) {
  if (!config.consoleListen.empty()) return config.consoleListen;
  auto game = splitListen(config.listen);
  const unsigned port = !game || game->second == 0 || game->second == 65535 ? 0 : game->second + 1u;
  return "127.0.0.1:" + std::to_string(port);
}

// Splits at the last colon, since an IPv6 host contains colons itself. A missing host or a missing
// port is refused, so ":8080" does not mean all interfaces here.
Result<std::pair<std::string, unsigned short>> splitListen(const std::string& listen) {
  const auto colon = listen.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == listen.size())
    return bad("listen must be HOST:PORT");
  std::string host = listen.substr(0, colon);
  // Takes the brackets off an IPv6 host, leaving the bare address. The size test leaves an empty
  // pair as it is.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  unsigned long port = 0;
  try {
    std::size_t used = 0;
    port = std::stoul(listen.substr(colon + 1), &used);
    // used tells how many characters stoul read. For "80x" it is 2 out of 3, so the text is not
    // all number and the port becomes 70000, a value outside the range that leads to the refusal
    // below.
    if (used != listen.size() - colon - 1) port = 70000;
  } catch (const std::exception&) {
    // stoul throws on text that does not start as a number and on one too large for its type; both
    // end in the same refusal as a port above 65535.
    port = 70000;
  }
  if (port > 65535) return bad("listen port must be 0 to 65535");
  // The port is at most 65535 by now, so the cast to 16 bits keeps its value.
  return std::pair{host, static_cast<unsigned short>(port)};
}

}  // namespace hilo::server
