// A bounded soak of hilo-server on loopback: many players, mixed calls from several clients at
// once, the server SIGKILLed (and now and then SIGTERMed) at random and restarted on the same
// database, with the title's earning rules on. Afterwards the stopped server's database is read
// and checked against everything the clients saw, and every credit against its ceiling.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace hilo::server::test::soak {

struct SoakOptions {
  std::string db;      // a SQLite path or postgres:// URL, empty or fresh
  std::string config;  // the server's config file text; the soak turns the earning rules on
  // Processes on the one database, each stopped and restarted on its own (PostgreSQL only).
  int servers = 1;
  double seconds = 30;
  int clients = 8;
  int playersPerClient = 12;  // each owned by one client
  int sharedPlayers = 4;      // every client calls for these at once
  std::uint64_t seed = 1;
  // A server run lasts between these (seconds) before it is stopped.
  double minUp = 1.0;
  double maxUp = 3.0;
  double terminateShare = 0.25;  // of the stops, SIGTERM rather than SIGKILL
  double cutShare = 0.1;         // of the stops, a SIGTERM followed by a SIGKILL within 20 ms
  double quickShare = 0.2;       // of the runs, stopped within 0.3 s of listening
  // On PostgreSQL: how often every connection of the servers is ended (pg_terminate_backend).
  double pgDropsPerSecond = 0.5;
  // One line per stop and restart, for a long run's progress.
  std::function<void(const std::string&)> progress;
};

struct SoakReport {
  double seconds = 0;
  std::map<std::string, std::int64_t> calls;  // sent, by kind
  std::int64_t answered = 0;
  std::int64_t lost = 0;      // no answer (the server went away)
  std::int64_t resent = 0;    // keyed calls and logins sent again after a lost answer
  std::int64_t repeated = 0;  // answered keyed calls sent again on purpose
  std::int64_t credited = 0;  // adds answered 200
  std::int64_t refused = 0;   // adds answered CreditRefused, past the player's ceiling
  int kills = 0;
  int terminations = 0;
  int cutShort = 0;  // SIGTERMs followed by a SIGKILL
  int pgDrops = 0;   // times the servers' PostgreSQL connections were ended
  int failedStarts = 0;
  int restarts = 0;
  std::int64_t players = 0;
  std::int64_t ledgerRows = 0;
  std::int64_t purchases = 0;
  std::int64_t payouts = 0;
  std::vector<std::string> faults;  // every broken promise, one line each
  std::string logTail;              // the end of each server's log when there are faults
  std::int64_t totalCalls() const;
  std::string summary() const;
};

SoakReport runSoak(const SoakOptions& options);

}  // namespace hilo::server::test::soak
