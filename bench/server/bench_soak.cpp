// A soak of some minutes: many players, mixed calls from several clients, the server SIGKILLed
// and SIGTERMed at random and restarted on the same database, on SQLite and PostgreSQL; then
// the ledger replayed from zero against every balance and every call. Prints the calls, the
// stops and restarts, the rates and every fault found; exits 1 when there is one.
// Without HILO_TEST_PG_URL it re-runs itself under scripts/pg-test.sh to get a PostgreSQL of its
// own (durable settings: fsync on).
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "bench/server/PrivatePostgres.h"
#include "tests/server/support/shared_servers.h"
#include "tests/server/support/soak.h"

using namespace hilo::server::test;

int main(int argc, char** argv) {
  std::vector<char*> original(argv, argv + argc);
  soak::SoakOptions options;
  options.seconds = 120;
  options.clients = 16;
  std::string storage = "both";
  CLI::App app{"bench_soak: hilo-server under random SIGKILLs and restarts, checked afterwards"};
  app.add_option("--seconds", options.seconds, "length of each storage's run")
      ->check(CLI::PositiveNumber);
  app.add_option("--clients", options.clients, "concurrent clients")->check(CLI::Range(1, 256));
  app.add_option("--players", options.playersPerClient, "players of each client at the start")
      ->check(CLI::Range(1, 10000));
  app.add_option("--shared", options.sharedPlayers, "players every client calls for")
      ->check(CLI::Range(0, 10000));
  app.add_option("--seed", options.seed, "seed of the calls and the stops");
  int pgServers = 2;
  app.add_option("--pg-servers", pgServers, "hilo-server processes on the one PostgreSQL")
      ->check(CLI::Range(1, 8));
  app.add_option("--storage", storage, "sqlite, postgres or both")
      ->check(CLI::IsMember({"sqlite", "postgres", "both"}));
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::ParseError& e) {
    std::cerr << e.what() << "\n" << app.help();
    return 2;
  }
  hilo::bench::rerunWithPrivatePostgres(original, storage == "sqlite" || !postgresUrl().empty());
  options.config = sharedConfig();
  options.progress = [](const std::string& line) { std::cerr << "  " << line << "\n"; };
  int status = 0;
  for (const std::string kind : {"sqlite", "postgres"}) {
    if (storage != "both" && storage != kind) continue;
    TempDir dir;
    options.db = freshDatabase(kind, dir);
    options.servers = kind == "postgres" ? pgServers : 1;
    if (options.db.empty()) {
      std::cout << "== soak on " << kind << ": skipped, PostgreSQL is not available\n";
      continue;
    }
    std::cout << "== soak on " << kind << ", " << options.servers << " server(s), "
              << options.clients << " clients, " << options.seconds << " s\n"
              << std::flush;
    const soak::SoakReport report = soak::runSoak(options);
    std::cout << report.summary() << std::flush;
    if (!report.faults.empty()) status = 1;
  }
  return status;
}
