// hilo-server's settings: defaults, the config file and the command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/api/router.h"
#include "server/domain/backend.h"
#include "server/storage/open_storage.h"

namespace hilo::server {

// 0: from the threads, each of which may wait on the store (defaultThreadsAndPool).
inline StorageOptions poolFromThreads() {
  StorageOptions options;
  options.connections = 0;
  return options;
}

inline BackendOptions withEarningRules() {
  BackendOptions options;
  options.earningRules = true;
  return options;
}

// Everything hilo-server can be told; defaults first, then the config file, then flags.
struct ServerConfig {
  std::string listen = "127.0.0.1:8670";
  // The operator console and its API, on a listener of their own; empty: 127.0.0.1 on the
  // game's port plus one (any free port when the game's is 0).
  std::string consoleListen;
  std::string consolePortFile;  // when set, the console's bound port is written there
  std::string db;               // empty: defaultDatabasePath()
  std::vector<std::string> titleFiles;
  std::size_t threads = 0;  // 0: four per core, 16 to 256
  std::string logLevel = "info";
  std::string logFile;   // empty: stderr
  std::string portFile;  // when set, the bound port is written there (for tests and scripts)
  std::int64_t idleTimeoutSeconds = 60;
  std::size_t maxConnections = 0;        // 0: from the descriptor limit
  std::int64_t healthProbeSeconds = 10;  // the periodic write behind /healthz
  // A test server: the admin token may shift the backend's clock. Never for players.
  bool testMode = false;
  StorageOptions storage = poolFromThreads();
  // A real server applies the titles' earning rules unless its config turns them off.
  BackendOptions backend = withEarningRules();
  RouterOptions router;
};

// Overlays the JSON config file on `config`. InvalidRequest names the first bad key.
Result<Done> loadConfigFile(const std::string& path, ServerConfig& config);

// Fills in threads and pool left 0. A request runs to its end on the thread that read it,
// waits on storage included, so there are more threads than cores: four per core (16 to 256)
// on SQLite, enough for a batch of writes to gather; sixteen per core (64 to 512, at most one
// per 16 descriptors) on PostgreSQL, whose commits overlap only as far as calls wait at once.
// One connection more than the threads, for the health probe's write: on SQLite at most 64
// readers, on PostgreSQL at most three quarters of what the database takes, each made when
// calls first need it.
void defaultThreadsAndPool(ServerConfig& config, unsigned cores, std::size_t descriptorLimit);

// The console's listener: `consoleListen`, else loopback beside the game's port (see above).
std::string consoleListenOf(const ServerConfig& config);

// Splits "HOST:PORT" ("[::1]:8670" for IPv6). InvalidRequest when malformed.
Result<std::pair<std::string, unsigned short>> splitListen(const std::string& listen);

}  // namespace hilo::server
