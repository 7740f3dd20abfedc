/*
 * Measures what storage and password hashing can do without a server around them. measure is the
 * shared engine: it times an operation on several threads and reduces the samples to a rate and
 * two percentiles, and the SQLite and hashing loops hand it their work as a callback. The
 * PostgreSQL figure comes from an external pgbench process whose printed report is parsed, after a
 * check that enough connections are free. Nothing is kept between calls except the heap setting
 * bareSqliteAdd makes for the whole process.
 */
#include "bench/server/bare_loops.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <thread>

#include "server/domain/secrets.h"
#include "server/storage/postgres_connection.h"
#include "server/storage/sqlite_connection.h"
#include "server/storage/sqlite_storage.h"

namespace hilo::bench {

using Steady = std::chrono::steady_clock;

Figures measure(int threads, double seconds, const std::function<void(int)>& op) {
  // One list of samples per thread, sized before any thread starts, so the threads append without
  // a lock and the references they hold stay valid.
  std::vector<std::vector<double>> lat(static_cast<std::size_t>(threads));
  std::vector<std::thread> pool;
  const auto start = Steady::now();
  const auto until = start + std::chrono::duration<double>(seconds);
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      auto& mine = lat[static_cast<std::size_t>(t)];
      // The deadline is looked at only between operations, so one begun just before it runs to its
      // end and is counted.
      while (Steady::now() < until) {
        const auto t0 = Steady::now();
        op(t);
        mine.push_back(std::chrono::duration<double, std::micro>(Steady::now() - t0).count());
      }
    });
  for (auto& t : pool) t.join();
  // Taken after the joins, so the rate covers the late finishers too: with 3 s asked and a last
  // operation ending at 3.2 s, the count is divided by 3.2.
  const double elapsed = std::chrono::duration<double>(Steady::now() - start).count();
  std::vector<double> all;
  for (auto& v : lat) all.insert(all.end(), v.begin(), v.end());
  if (all.empty()) return {};
  std::sort(all.begin(), all.end());
  // Picks a sample by rank from the sorted list: with 200 samples, at(0.50) reads index 100 and
  // at(0.99) index 198. The list must not be empty here, since size() - 1 would wrap around.
  const auto at = [&](double q) {
    return all[std::min(all.size() - 1,
                        static_cast<std::size_t>(q * static_cast<double>(all.size())))];
  };
  return {static_cast<double>(all.size()) / elapsed, at(0.50), at(0.99)};
}

Figures bareSqliteAdd(const std::string& file, double seconds) {
  {
    // The server's own schema and one player.
    server::SqliteStorage storage(file);
    server::AccountRecord a{"BARE", "HILO", "bare", "", "", "", 0};
    if (!storage.deviceAccount(a, {{"CO", 0}}, true).ok()) throw std::runtime_error("no player");
  }
  // The heap setting hilo-server runs with (server/app/main.cpp): without it this thread's
  // allocator hands a freed block back to the kernel on every transaction.
  mallopt(M_TRIM_THRESHOLD, 1 << 20);
  server::SqliteConnection c(file, true);
  return measure(1, seconds, [&](int) {
    // IMMEDIATE takes SQLite's write lock at the start instead of at the first write.
    c.exec("BEGIN IMMEDIATE");
    std::int64_t balance = 0;
    {
      // RETURNING hands back the new balance in the same step, for the ledger row below. No row
      // comes back when the player has no CO balance or when the sum would leave the 32-bit range,
      // as 2147483647 + 1 would. The block ends the life of s before COMMIT, which SQLite refuses
      // while a writing statement is still in progress.
      auto s = c.prepare(
          "UPDATE balances SET balance = balance + ?3 WHERE player_id = ?1 AND code = ?2 "
          "AND balance + ?3 BETWEEN -2147483648 AND 2147483647 RETURNING balance");
      s.bind(1, std::string_view("BARE")).bind(2, std::string_view("CO")).bind(3, 1);
      if (!s.step()) throw std::runtime_error("no balance");
      balance = s.integer(0);
    }
    c.prepare(
         "INSERT INTO ledger(player_id, code, delta, balance, reason, ref, time) "
         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .bind(1, std::string_view("BARE"))
        .bind(2, std::string_view("CO"))
        .bind(3, 1)
        .bind(4, balance)
        .bind(5, std::string_view("add"))
        .bind(6, std::string_view(""))
        .bind(7, 0)
        .step();
    c.exec("COMMIT");
  });
}

PgSettings pgSettings(const std::string& url) {
  server::PgConnection c(url);
  auto r = c.query(
      "SELECT current_setting('max_connections')::int - "
      "current_setting('superuser_reserved_connections')::int, current_setting('fsync'), "
      "current_setting('synchronous_commit'), current_setting('commit_delay')",
      {});
  // The columns follow the field order of PgSettings. The first is what ordinary users can get:
  // 100 connections with 3 reserved give 97.
  return {static_cast<int>(r.integer(0, 0)), r.text(0, 1), r.text(0, 2), r.text(0, 3)};
}

int pgRoomAfterEarlierRuns(const std::string& url, double seconds) {
  server::PgConnection c(url);
  // Leaves out this function's own backend, which would otherwise keep the count above 0 until the
  // time is up.
  const char* const others =
      "SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client backend' "
      "AND pid <> pg_backend_pid()";
  const auto until = Steady::now() + std::chrono::duration<double>(seconds);
  std::int64_t open = 0;
  while ((open = c.query(others, {}).integer(0, 0)) > 0 && Steady::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  auto max = c.query(
      "SELECT current_setting('max_connections')::int - "
      "current_setting('superuser_reserved_connections')::int",
      {});
  // The 1 is the connection held here: 97 usable with 5 others still open gives 91. If the wait
  // ran out, open holds the last count seen.
  return static_cast<int>(max.integer(0, 0) - open - 1);
}

Figures pgbenchAdd(const std::string& url, int clients, double seconds) {
  if (const int room = pgRoomAfterEarlierRuns(url, 10); room < clients)
    throw std::runtime_error("PostgreSQL takes " + std::to_string(room) +
                             " more connections; pgbench needs " + std::to_string(clients) +
                             " (raise max_connections)");
  char script[] = "/tmp/hilo-pgbench-XXXXXX";
  // mkstemp creates the file and writes its real name into script; the descriptor is closed
  // because the stream below opens the file again by name.
  const int fd = mkstemp(script);
  if (fd < 0) throw std::runtime_error("no temp file");
  close(fd);
  std::ofstream(script)
      << "WITH u AS (UPDATE balances SET balance = balance + 1::bigint "
         "WHERE player_id = :client_id AND code = 'CO' "
         "AND balance::bigint + 1::bigint BETWEEN -2147483648 AND 2147483647 RETURNING balance) "
         "INSERT INTO ledger(player_id, code, delta, balance, reason, ref, time) "
         "SELECT :client_id, 'CO', 1::bigint, balance, 'add', '', 0::bigint FROM u "
         "RETURNING balance;\n";
  // At most 16 pgbench threads share the clients, so 256 clients run 16 to a thread. -T takes
  // whole seconds, so 2.7 becomes 2 and anything below 1 becomes 1. -n skips the vacuum of
  // pgbench's own tables, which this schema doesn't have. Errors are sent to the same pipe so that
  // they end up in out.
  const std::string command = "pgbench -n -M prepared -c " + std::to_string(clients) + " -j " +
                              std::to_string(std::min(clients, 16)) + " -T " +
                              std::to_string(static_cast<int>(std::max(1.0, seconds))) + " -f " +
                              script + " '" + url + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char line[512];
  while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) out += line;
  if (pipe != nullptr) pclose(pipe);
  std::remove(script);
  std::smatch m;
  Figures f;
  if (std::regex_search(out, m, std::regex(R"(tps = ([0-9.]+))"))) f.perSecond = std::stod(m[1]);
  if (std::regex_search(out, m, std::regex(R"(latency average = ([0-9.]+) ms)")))
    f.p50Us = std::stod(m[1]) * 1000;  // pgbench gives the mean, shown in the p50 column
  // A rate of 0 stands for every failure: no pipe, pgbench not found, or a report without a tps
  // line. p99Us stays 0, as pgbench's report is not read for it.
  if (f.perSecond == 0) throw std::runtime_error("pgbench failed:\n" + out);
  return f;
}

Figures bareHashing(int threads, double seconds) {
  return measure(threads, seconds, [](int) {
    (void)server::hashPassword("correct horse battery staple", server::PasswordCost::Interactive);
  });
}

// Reads the VmHWM line of /proc, which is in kB: "VmHWM: 204800 kB" gives 200. stod skips the
// leading blanks and stops at the unit. The result is 0 when the process is gone or the line is
// absent.
double peakMemoryMiB(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

}  // namespace hilo::bench
