// Runs a benchmark again under scripts/pg-test.sh, which starts a private PostgreSQL for it.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace hilo::bench {

// With no PostgreSQL given, replaces this process with `original` run under the wrapper; the
// wrapper runs it on SQLite only when it cannot start one. Returns when PostgreSQL is given or
// this is the run again.
inline void rerunWithPrivatePostgres(const std::vector<char*>& original, bool postgresGiven) {
  if (postgresGiven || std::getenv("HILO_BENCH_NO_PG") != nullptr) return;
  setenv("HILO_BENCH_NO_PG", "1", 1);
  std::vector<char*> args = {const_cast<char*>(HILO_PG_WRAPPER)};
  for (char* a : original) args.push_back(a);
  args.push_back(nullptr);
  execv(HILO_PG_WRAPPER, args.data());
}

}  // namespace hilo::bench
