// The limits a server is measured against: the storage's own statement in a tight loop, and
// password hashing with nothing around it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace hilo::bench {

struct Figures {
  double perSecond = 0;
  double p50Us = 0;
  double p99Us = 0;  // 0: not measured
};

// Runs op(thread) on `threads` threads at once for about `seconds`.
Figures measure(int threads, double seconds, const std::function<void(int)>& op);

// The server's add transaction (balance update with RETURNING, ledger row) as one transaction
// each on a SQLite file in WAL mode with synchronous=FULL, straight on the connection.
Figures bareSqliteAdd(const std::string& file, double seconds);

// What the figures of a PostgreSQL depend on.
struct PgSettings {
  int maxConnections = 0;
  std::string fsync, synchronousCommit, commitDelay;
  bool durable() const { return fsync == "on" && synchronousCommit == "on"; }
};
PgSettings pgSettings(const std::string& url);

// Waits up to `seconds` for the connections of earlier runs to close (a stopped server's
// backends end a moment after it); returns how many more connections PostgreSQL takes.
int pgRoomAfterEarlierRuns(const std::string& url, double seconds);

// pgbench running the server's add statement at `clients` clients, a distinct player each
// (players "0" .. clients-1 must hold a CO balance). Throws when PostgreSQL has no room for
// that many clients or pgbench fails, with pgbench's own words.
Figures pgbenchAdd(const std::string& url, int clients, double seconds);

// argon2id at the server's default cost on `threads` threads.
Figures bareHashing(int threads, double seconds);

// The peak resident memory of a process, in MiB.
double peakMemoryMiB(int pid);

}  // namespace hilo::bench
