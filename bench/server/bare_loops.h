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

// pgbench running the server's add statement at `clients` clients, a distinct player each
// (players "0" .. clients-1 must hold a CO balance).
Figures pgbenchAdd(const std::string& url, int clients, double seconds);

// argon2id at the server's default cost on `threads` threads.
Figures bareHashing(int threads, double seconds);

// The peak resident memory of a process, in MiB.
double peakMemoryMiB(int pid);

}  // namespace hilo::bench
