// hilo-server [--config FILE] [--listen HOST:PORT] [--db PATH | --db postgres://…] [--title FILE]
// hilo-server admin …
#include <malloc.h>
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "server/app/admin_cli.h"
#include "server/app/config.h"
#include "server/app/logging.h"
#include "server/core/build_info.h"
#include "server/core/log_text.h"
#include "server/domain/secrets.h"
#include "server/net/http_server.h"
#include "server/storage/store_fault.h"

using namespace hilo::server;

namespace {

struct Flags {
  std::string configFile;
  std::string listen;
  std::string db;
  std::vector<std::string> titles;
  std::string portFile;
  std::string consoleListen;
  std::string consolePortFile;
  std::string webRoot;
  std::size_t threads = 0;
};

std::filesystem::path executableFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

// A folder of the server's own files: beside the executable (the build tree), else in
// share/hilo of the prefix it is installed under; empty when there is none.
std::string ownFolder(const std::string& built, const std::string& installed) {
  const auto bin = executableFolder();
  if (bin.empty()) return {};
  std::error_code ec;
  if (!built.empty() && std::filesystem::is_directory(bin / built, ec))
    return (bin / built).string();
  const auto shared = bin.parent_path() / "share" / "hilo" / installed;
  return std::filesystem::is_directory(shared, ec) ? shared.string() : std::string();
}

// The config read when no --config is given: the prefix's etc/hilo, else /etc/hilo; empty when
// neither exists (the defaults then hold).
std::string defaultConfigFile() {
  std::error_code ec;
  const auto bin = executableFolder();
  for (const std::filesystem::path& file :
       {bin.empty() ? std::filesystem::path() : bin.parent_path() / "etc/hilo/hilo-server.json",
        std::filesystem::path("/etc/hilo/hilo-server.json")})
    if (!file.empty() && std::filesystem::is_regular_file(file, ec)) return file.string();
  return {};
}

// Defaults, then the config file, then flags, then HILO_ADMIN_TOKEN.
bool buildConfig(const Flags& flags, ServerConfig& config) {
  const std::string file = flags.configFile.empty() ? defaultConfigFile() : flags.configFile;
  if (!file.empty()) {
    auto loaded = loadConfigFile(file, config);
    if (!loaded) {
      std::cerr << loaded.error().message << "\n";
      return false;
    }
  }
  if (!flags.listen.empty()) config.listen = flags.listen;
  if (!flags.db.empty()) config.db = flags.db;
  for (const auto& t : flags.titles) config.titleFiles.push_back(t);
  if (!flags.portFile.empty()) config.portFile = flags.portFile;
  if (!flags.consoleListen.empty()) config.consoleListen = flags.consoleListen;
  if (!flags.consolePortFile.empty()) config.consolePortFile = flags.consolePortFile;
  if (!flags.webRoot.empty()) config.router.webRoot = flags.webRoot;
  if (flags.threads != 0) config.threads = flags.threads;
  if (config.db.empty()) config.db = defaultDatabasePath();
  if (config.router.console.root.empty())
    config.router.console.root = ownFolder("web-admin", "web-admin");
  if (config.router.webRoot.empty()) config.router.webRoot = ownFolder("", "web");
  defaultThreadsAndPool(config, std::thread::hardware_concurrency(), descriptorLimit());
  // The environment keeps the token out of files and process listings.
  if (const char* token = std::getenv("HILO_ADMIN_TOKEN"); token != nullptr && *token != '\0') {
    if (std::string_view(token).size() < kMinAdminToken) {
      std::cerr << "HILO_ADMIN_TOKEN takes at least " << kMinAdminToken << " bytes\n";
      return false;
    }
    config.router.adminTokenHash = hashToken(token);
  }
  return true;
}

// Connections the console's listener keeps open at most.
constexpr std::size_t kConsoleConnections = 16;

// Written then renamed, so a reader never sees half a number; nothing when `path` is empty.
void writePortFile(const std::string& path, unsigned short port) {
  if (path.empty()) return;
  const std::string tmp = path + ".tmp";
  std::ofstream(tmp) << port << "\n";
  std::rename(tmp.c_str(), path.c_str());
}

// Stops at the first file that fails to load. One file may hold several titles, and each is added
// to the registry.
bool loadTitles(const ServerConfig& config, TitleRegistry& titles) {
  for (const auto& file : config.titleFiles) {
    auto loaded = loadTitleFile(file);
    if (!loaded) {
      std::cerr << loaded.error().message << "\n";
      return false;
    }
    for (auto& [id, title] : *loaded) titles.add(title);
  }
  return true;
}

int serve(ServerConfig config, Backend& backend, ShiftedClock& clock) {
  auto listen = splitListen(config.listen);
  if (!listen) {
    std::cerr << listen.error().message << "\n";
    return 2;
  }
  const std::string consoleAddress = consoleListenOf(config);
  auto consoleListen = splitListen(consoleAddress);
  if (!consoleListen) {
    std::cerr << consoleListen.error().message << "\n";
    return 2;
  }
  const std::size_t descriptors = descriptorLimit();
  if (config.maxConnections != 0 &&
      config.maxConnections + reservedDescriptors(descriptors) > descriptors) {
    std::cerr << "config: max_connections takes a whole number up to "
              << defaultConnectionCap(descriptors) << " under this process's limit of "
              << descriptors << " descriptors\n";
    return 2;
  }
  if (config.testMode) {
    config.router.testClock = &clock;
    config.router.clock = &clock;
    spdlog::warn("event=test_mode detail=\"the admin token may shift the clock\"");
  }
  Router router(backend, config.router);
  HttpServerOptions options;
  options.threads = config.threads;
  options.idleTimeout = std::chrono::seconds(config.idleTimeoutSeconds);
  options.maxConnections = config.maxConnections;
  // A few threads for the operators; their connections count beside the players'.
  HttpServerOptions consoleOptions = options;
  consoleOptions.threads = 2;
  consoleOptions.maxConnections = kConsoleConnections;
  consoleOptions.console = true;
  // The log is reopened once, by the game's listener.
  options.onHangup = reopenLog;
  std::unique_ptr<HttpServer> made;
  std::unique_ptr<HttpServer> console;
  try {
    console = std::make_unique<HttpServer>(router, consoleOptions);
    made = std::make_unique<HttpServer>(router, options);
  } catch (const std::exception& e) {
    // Each thread's event loop takes descriptors of its own: a low ulimit -n ends here.
    spdlog::critical(
        "event=start_failed threads={} descriptor_limit={} detail={} action=\"raise ulimit "
        "-n or lower threads\"",
        config.threads, descriptorLimit(), logQuoted(e.what()));
    return 1;
  }
  HttpServer& server = *made;
  unsigned short port = 0;
  unsigned short consolePort = 0;
  try {
    port = server.listen(listen->first, listen->second);
  } catch (const std::exception& e) {
    spdlog::critical("event=listen_failed address={} detail={}", config.listen,
                     logQuoted(e.what()));
    return 1;
  }
  try {
    consolePort = console->listen(consoleListen->first, consoleListen->second);
  } catch (const std::exception& e) {
    spdlog::critical(
        "event=listen_failed address={} detail=\"{}\" action=\"set console_listen to a free "
        "address\"",
        consoleAddress, e.what());
    return 1;
  }
  // The console's first: a reader of the game's port file finds both.
  writePortFile(config.consolePortFile, consolePort);
  writePortFile(config.portFile, port);
  std::jthread probe(
      [&backend, every = std::chrono::seconds(config.healthProbeSeconds)](std::stop_token stop) {
        std::mutex m;
        std::condition_variable_any wake;
        // Looks every second and writes when the store failed since its last write, so /healthz
        // sees it serve again within about a second with no client traffic (a write that succeeds
        // clears the fault); otherwise every `every`, which finds a full disk while idle.
        auto last = std::chrono::steady_clock::now() - every;
        while (!stop.stop_requested()) {
          if (backend.storeFailing() || std::chrono::steady_clock::now() - last >= every) {
            (void)backend.probeWrite();
            last = std::chrono::steady_clock::now();
          }
          std::unique_lock lock(m);
          wake.wait_for(lock, stop, std::chrono::seconds(1), [] { return false; });
        }
      });
  std::jthread sweep([&backend](std::stop_token stop) {
    std::mutex m;
    std::condition_variable_any wake;
    while (!stop.stop_requested()) {
      std::unique_lock lock(m);
      wake.wait_for(lock, stop, std::chrono::minutes(1), [] { return false; });
      if (stop.stop_requested()) break;
      lock.unlock();
      if (auto gone = backend.deleteExpired(); gone && *gone > 0)
        spdlog::info("event=expired_rows_deleted count={}", *gone);
    }
  });
  spdlog::info(
      "event=listening host={} port={} console_host={} console_port={} threads={} titles={} "
      "max_connections={} version={} revision={}",
      listen->first, port, consoleListen->first, consolePort, config.threads,
      backend.titles().all().size(), server.maxConnections(), buildVersion(), buildRevision());
  std::thread consoleThread([&console] { console->run(); });
  server.run();
  console->stop();
  consoleThread.join();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Up to 1 MiB free at the top of a thread's heap stays there: below that, the buffers a
  // write frees hand their pages back to the kernel and fault them in again on every call.
  mallopt(M_TRIM_THRESHOLD, 1 << 20);
  CLI::App app{"hilo-server: the HiLo game backend"};
  app.set_version_flag("--version", std::string("hilo-server ") + buildVersion() + " (revision " +
                                        buildRevision() + ")");
  Flags flags;
  app.add_option("--config", flags.configFile, "JSON config file");
  app.add_option("--listen", flags.listen, "HOST:PORT to listen on (default 127.0.0.1:8670)");
  app.add_option("--db", flags.db, "SQLite file path or postgres:// URL");
  app.add_option("--title", flags.titles, "JSON title file (repeatable)");
  app.add_option("--port-file", flags.portFile, "write the bound port to this file");
  app.add_option("--console-listen", flags.consoleListen,
                 "HOST:PORT of the operator console (default 127.0.0.1 on the game's port + 1)");
  app.add_option("--console-port-file", flags.consolePortFile,
                 "write the console's bound port to this file");
  app.add_option("--web-root", flags.webRoot, "folder of the browser client served under /play/");
  app.add_option(
      "--threads", flags.threads,
      "threads, each with its own connections (default: 4 per core on SQLite, 16 on PostgreSQL)");
  AdminArgs adminArgs;
  auto* admin = app.add_subcommand("admin", "operator actions on the same storage");
  addAdminCommands(*admin, adminArgs);
  CLI11_PARSE(app, argc, argv);

  if (adminArgs.command == "hash-token") return runHashToken();
  ServerConfig config;
  if (!buildConfig(flags, config)) return 2;
  try {
    setupLogging(admin->parsed() ? "warn" : config.logLevel, admin->parsed() ? "" : config.logFile);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 2;
  }
  TitleRegistry titles;
  if (!loadTitles(config, titles)) return 2;

  std::unique_ptr<Storage> storage;
  try {
    storage = openStorage(config.db, config.storage);
  } catch (const StoreFault& e) {
    spdlog::critical("event=storage_open_failed detail={}", logQuoted(e.what()));
    return 1;
  }
  SystemClock systemClock;
  ShiftedClock clock(systemClock);
  Backend backend(*storage, titles, clock, config.backend);
  if (admin->parsed()) return runAdmin(adminArgs, backend);
  return serve(config, backend, clock);
}
