// Durable /v1/currency/add through a real hilo-server at 1, 16, 64 and 256 keep-alive
// connections (a distinct player each) on SQLite with group commit and with one commit per
// call, and on PostgreSQL; next to each, the storage's own limit in the same run: the bare
// SQLite loop of the same transaction, and pgbench running the same statement. Then e-mail
// logins at the default password cost against bare hashing, with the server's peak memory;
// and what the earning rules cost an add, through the server and on the SQLite store alone.
// Without HILO_TEST_PG_URL it re-runs itself under scripts/pg-test.sh to get a PostgreSQL of
// its own (durable settings: fsync on).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

#include "../BenchArgs.h"
#include "bench/server/PrivatePostgres.h"
#include "bench/server/bare_loops.h"
#include "bench/server/logins.h"
#include "server/domain/hash_slots.h"
#include "server/domain/secrets.h"
#include "server/storage/open_storage.h"
#include "server/storage/postgres_connection.h"
#include "server/storage/sqlite_storage.h"
#include "tests/server/support/http_client.h"
#include "tests/server/support/server_process.h"

using namespace hilo::server;
using namespace hilo::server::test;
using hilo::bench::Figures;
using Steady = std::chrono::steady_clock;

namespace {

constexpr double kSeconds = 3;
const std::vector<int> kConnections = {1, 16, 64, 256};
constexpr int kPgConnections = 600;

std::map<std::string, Figures>& results() {
  static std::map<std::string, Figures> r;
  return r;
}

void keep(benchmark::State& state, const std::string& name, const Figures& f) {
  results()[name] = f;
  state.SetIterationTime(kSeconds);
  state.counters["ops_per_s"] = f.perSecond;
  state.counters["p50_us"] = f.p50Us;
  state.counters["p99_us"] = f.p99Us;
}

double ownCpuSeconds() {
  rusage own{};
  getrusage(RUSAGE_SELF, &own);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(own.ru_utime) + seconds(own.ru_stime);
}

std::string pgUrl() {
  const char* url = std::getenv("HILO_TEST_PG_URL");
  return url == nullptr ? "" : url;
}

void resetPg(const std::string& url) {
  PgConnection c(url);
  c.exec("DROP SCHEMA IF EXISTS public CASCADE");
  c.exec("CREATE SCHEMA public");
}

std::string freshDb(const std::string& kind, TempDir& dir) {
  if (kind == "postgres") {
    resetPg(pgUrl());
    return pgUrl();
  }
  static int n = 0;
  return dir.file("bench" + std::to_string(++n) + ".db");
}

// Every player of a run comes from loopback: no limit on the accounts one address makes.
const char* const kTitle = R"({"id": "HILO", "currencies": {"CO": 0, "ST": 10, "CP": 0,
  "RP": 0, "SO": 0, "AO": 0, "NU": 0, "CT": 0}, "accounts_per_address_per_hour": 0})";

std::string serverConfig(const std::string& title, const std::string& extra) {
  return R"({"log_level": "warn", "logins_per_minute": 0, "account_logins_per_minute": 0,
    "earning_rules": false, "titles": [")" +
         title + "\"]" + extra + "}";
}

// kind: "sqlite" (group commit, synchronous=FULL), "sqlite_overlapped" (group commit, the log
// synced by the server beside the next commit), "sqlite_per_call" or "postgres". One connection's
// client polls for its answers (pollForAnswers) unless `sleeping`.
void httpAddBy(benchmark::State& state, const std::string& kind, bool sleeping) {
  const int connections = static_cast<int>(state.range(0));
  TempDir dir;
  const std::string title = dir.file("title.json");
  std::ofstream(title) << kTitle;
  std::string extra = R"(, "password_cost": "minimum")";
  if (kind == "sqlite_per_call") extra += R"(, "sqlite_group_commit": false)";
  // NORMAL, the server syncing the log itself while the next batch commits.
  if (kind == "sqlite_overlapped") extra += R"(, "sqlite_sync": "overlapped")";
  // The backends of the run before (pgbench's, a stopped server's) end a moment after it.
  if (kind == "postgres") (void)hilo::bench::pgRoomAfterEarlierRuns(pgUrl(), 10);
  ServerProcess server(freshDb(kind == "postgres" ? kind : "sqlite", dir),
                       serverConfig(title, extra));
  std::vector<std::string> tokens;
  {
    HttpClient setup(server.port());
    for (int i = 0; i < connections; ++i) {
      auto r = setup.post(
          "/v1/login/device",
          {{"title", "HILO"}, {"device_id", "bench-" + std::to_string(i)}, {"create", true}});
      tokens.push_back(r.json["session"].get<std::string>());
    }
  }
  std::vector<std::unique_ptr<HttpClient>> clients;
  for (int c = 0; c < connections; ++c) {
    clients.push_back(std::make_unique<HttpClient>(server.port(), false));
    clients.back()->statusAndBodyOnly(true);
  }
  if (connections == 1 && !sleeping) clients.front()->pollForAnswers(true);
  const std::string body = R"({"code":"CO","amount":1})";
  struct alignas(64) Count {
    std::uint64_t calls = 0;
  };
  std::vector<Count> calls(static_cast<std::size_t>(connections));
  for (auto _ : state) {
    const double serverBefore = cpuSeconds(server.pid());
    const double clientBefore = ownCpuSeconds();
    auto f = hilo::bench::measure(connections, kSeconds, [&](int c) {
      const auto i = static_cast<std::size_t>(c);
      auto r = clients[i]->request("POST", "/v1/currency/add", body, tokens[i]);
      if (r.status != 200) std::abort();
      ++calls[i].calls;
    });
    const double serverCpu = cpuSeconds(server.pid()) - serverBefore;
    const double clientCpu = ownCpuSeconds() - clientBefore;
    keep(state, kind + (sleeping ? "_sleeping/" : "/") + std::to_string(connections), f);
    std::uint64_t total = 0;
    for (const auto& n : calls) total += n.calls;
    // CPU per call of the server process and of this one (its clients), over the same calls.
    if (total != 0) {
      state.counters["server_cpu_us"] = serverCpu * 1e6 / static_cast<double>(total);
      state.counters["client_cpu_us"] = clientCpu * 1e6 / static_cast<double>(total);
    }
  }
}

void httpAdd(benchmark::State& state, const std::string& kind) {
  httpAddBy(state, kind, false);
}

// One connection whose client sleeps in its read while the server works, as a player's does:
// what it loses against http_add is the client's own wake-up, not the server's time.
void httpAddSleeping(benchmark::State& state, const std::string& kind) {
  httpAddBy(state, kind, true);
}

// The same adds on two servers at once, rules off and rules on, in alternating bursts, so that
// a machine whose load drifts slows both alike; reports both rates and how much slower the
// rules make it. On PostgreSQL both servers share the one database (players of their own).
void httpAddRulesCost(benchmark::State& state, const std::string& kind) {
  const int connections = static_cast<int>(state.range(0));
  constexpr int kBursts = 10;
  const int perBurst = std::max(25, 400 / connections);
  TempDir dir;
  const std::string title = dir.file("title.json");
  std::ofstream(title) << R"({"id": "HILO", "currencies": {"CO": 0, "ST": 10, "CP": 0, "RP": 0,
    "SO": 0, "AO": 0, "NU": 0, "CT": 0},
    "earning": {"CO": {"up_to": 255, "per_hour": 1e12, "start": 1e12}}})";
  const std::string db = freshDb(kind, dir);
  struct Side {
    std::unique_ptr<ServerProcess> server;
    std::vector<std::unique_ptr<HttpClient>> clients;
    std::vector<std::string> tokens;
    double seconds = 0;
    double cpu = 0;  // the server's, over its bursts
    std::size_t adds = 0;
  };
  Side sides[2];
  for (int rules = 0; rules < 2; ++rules) {
    Side& side = sides[rules];
    side.server = std::make_unique<ServerProcess>(
        kind == "sqlite" ? dir.file(rules ? "on.db" : "off.db") : db,
        std::string(R"({"log_level": "warn", "password_cost": "minimum",
    "logins_per_minute": 0, "account_logins_per_minute": 0, "titles": [")") +
            title + R"("], "earning_rules": )" + (rules ? "true" : "false") + "}");
    HttpClient setup(side.server->port());
    for (int i = 0; i < connections; ++i) {
      auto r = setup.post(
          "/v1/login/device",
          {{"title", "HILO"}, {"device_id", rules ? "bench-on" : "bench-off"}, {"create", true}});
      side.tokens.push_back(r.json["session"].get<std::string>());
      side.clients.push_back(std::make_unique<HttpClient>(side.server->port(), false));
    }
  }
  auto burst = [&](Side& side) {
    std::vector<std::thread> pool;
    const double cpuBefore = cpuSeconds(side.server->pid());
    const auto start = Steady::now();
    for (int c = 0; c < connections; ++c)
      pool.emplace_back([&, c] {
        const auto i = static_cast<std::size_t>(c);
        for (int k = 0; k < perBurst; ++k) {
          auto r = side.clients[i]->post("/v1/currency/add", {{"code", "CO"}, {"amount", 1}},
                                         side.tokens[i]);
          if (r.status != 200) std::abort();
        }
      });
    for (auto& t : pool) t.join();
    side.seconds += std::chrono::duration<double>(Steady::now() - start).count();
    side.cpu += cpuSeconds(side.server->pid()) - cpuBefore;
    side.adds += static_cast<std::size_t>(connections * perBurst);
  };
  for (auto _ : state) {
    for (int b = 0; b < kBursts; ++b) {
      // Off first in even bursts, on first in odd ones.
      burst(sides[b % 2]);
      burst(sides[1 - b % 2]);
    }
    state.SetIterationTime(sides[0].seconds + sides[1].seconds);
  }
  const double off = static_cast<double>(sides[0].adds) / sides[0].seconds;
  const double on = static_cast<double>(sides[1].adds) / sides[1].seconds;
  state.counters["off_ops_per_s"] = off;
  state.counters["on_ops_per_s"] = on;
  state.counters["slower_pct"] = (1 - on / off) * 100;
  // CPU follows the statements an add runs; the rate follows the disk's syncs as much.
  const auto cpuUs = [](const Side& side) {
    return side.cpu * 1e6 / static_cast<double>(std::max<std::size_t>(1, side.adds));
  };
  state.counters["off_server_cpu_us"] = cpuUs(sides[0]);
  state.counters["on_server_cpu_us"] = cpuUs(sides[1]);
}

// What the earning rules cost the SQLite store's add by itself, with no sync to wait for
// (synchronous=OFF, so only the statements count): the same adds with and without a ceiling to
// check and move, on two stores in alternating bursts.
void storeRulesCost(benchmark::State& state) {
  TempDir dir;
  struct Side {
    std::unique_ptr<SqliteStorage> store;
    double seconds = 0;
    std::size_t adds = 0;
  };
  Side sides[2];
  const CreditCeiling ceiling{1e9, 1e12, 1e12, 0, false};  // never reached
  for (int rules = 0; rules < 2; ++rules) {
    sides[rules].store = std::make_unique<SqliteStorage>(dir.file(rules ? "on.db" : "off.db"),
                                                         SqliteOptions{SqliteSync::Off, 1});
    AccountRecord a{"RULES", "HILO", "rules", "", "", "", 0};
    if (!sides[rules].store->deviceAccount(a, {{"CO", 0}}, true).ok()) std::abort();
  }
  constexpr int kBursts = 40;
  constexpr int kPerBurst = 500;
  const UnixSeconds now = 1767225600;
  auto burst = [&](int rules) {
    Side& side = sides[rules];
    const auto start = Steady::now();
    for (int k = 0; k < kPerBurst; ++k)
      if (!side.store->applyDelta("RULES", "CO", 1, reason::kAdd, now, nullptr,
                                  rules ? &ceiling : nullptr))
        std::abort();
    side.seconds += std::chrono::duration<double>(Steady::now() - start).count();
    side.adds += kPerBurst;
  };
  for (auto _ : state) {
    for (int b = 0; b < kBursts; ++b) {
      burst(b % 2);
      burst(1 - b % 2);
    }
    state.SetIterationTime(sides[0].seconds + sides[1].seconds);
  }
  const double off = sides[0].seconds * 1e6 / static_cast<double>(sides[0].adds);
  const double on = sides[1].seconds * 1e6 / static_cast<double>(sides[1].adds);
  state.counters["off_us_per_add"] = off;
  state.counters["on_us_per_add"] = on;
  state.counters["slower_pct"] = (on / off - 1) * 100;
}

// A store of `players` players, each with a session (token playerToken(i)) and a CO balance,
// written straight into the file: logging a million players in would take minutes.
std::string playerToken(int i) {
  char token[65];
  std::snprintf(token, sizeof token, "%064x", i);
  return token;
}

void fillPlayers(const std::string& db, int players) {
  { SqliteStorage schema(db, SqliteOptions{SqliteSync::Off, 1}); }
  SqliteConnection c(db, SqliteSync::Off);
  c.exec("BEGIN");
  for (int i = 0; i < players; ++i) {
    char id[17];
    std::snprintf(id, sizeof id, "%016X", i);
    c.prepare(
         "INSERT INTO accounts(player_id, title, device_id, password_hash, display_name, created) "
         "VALUES (?1, 'HILO', ?1, '', '', 1767225600)")
        .bind(1, std::string_view(id))
        .step();
    c.prepare(
         "INSERT INTO sessions(token_hash, player_id, title, created, expires) "
         "VALUES (?1, ?2, 'HILO', 1767225600, 0)")
        .bind(1, hashToken(playerToken(i)))
        .bind(2, std::string_view(id))
        .step();
    c.prepare("INSERT INTO balances(player_id, code, balance) VALUES (?1, 'CO', 0)")
        .bind(1, std::string_view(id))
        .step();
  }
  c.exec("COMMIT");
}

// Ten thousand players against a million: the same wallet reads of players drawn at random on
// two servers at once, in alternating bursts so that the machine's drift slows both alike.
// Every player is read once before (sixteen connections), so each server's session cache has
// met all of its players, as a server running for a day has.
void httpPlayersCost(benchmark::State& state) {
  const int connections = static_cast<int>(state.range(0));
  struct Side {
    int players = 0;
    std::unique_ptr<ServerProcess> server;
    std::vector<double> latenciesUs;
    double seconds = 0;
  };
  static TempDir dir;
  static std::vector<std::unique_ptr<Side>> sides;
  if (sides.empty()) {
    const std::string title = dir.file("title.json");
    std::ofstream(title) << kTitle;
    for (int players : {10'000, 1'000'000}) {
      auto side = std::make_unique<Side>();
      side->players = players;
      const std::string db = dir.file("players" + std::to_string(players) + ".db");
      fillPlayers(db, players);
      side->server = std::make_unique<ServerProcess>(db, serverConfig(title, ""));
      std::atomic<int> next = 0;
      std::vector<std::thread> warm;
      for (int t = 0; t < 16; ++t)
        warm.emplace_back([&] {
          HttpClient client(side->server->port(), false);
          client.statusAndBodyOnly(true);
          for (int i = next++; i < players; i = next++)
            if (client.request("POST", "/v1/inventory", "{}", playerToken(i)).status != 200)
              std::abort();
        });
      for (auto& t : warm) t.join();
      sides.push_back(std::move(side));
    }
  }
  constexpr int kBursts = 20;
  const int perBurst = std::max(250, 8000 / connections);
  for (auto& side : sides) {
    side->latenciesUs.clear();
    side->seconds = 0;
  }
  auto burst = [&](Side& side) {
    std::vector<std::vector<double>> lat(static_cast<std::size_t>(connections));
    std::vector<std::thread> pool;
    const auto start = Steady::now();
    for (int c = 0; c < connections; ++c)
      pool.emplace_back([&, c] {
        HttpClient client(side.server->port(), false);
        client.statusAndBodyOnly(true);
        std::mt19937 random(static_cast<unsigned>(c * 7919 + side.players));
        std::uniform_int_distribution<int> pick(0, side.players - 1);
        for (int k = 0; k < perBurst; ++k) {
          const auto t0 = Steady::now();
          auto r = client.request("POST", "/v1/inventory", "{}", playerToken(pick(random)));
          if (r.status != 200) std::abort();
          lat[static_cast<std::size_t>(c)].push_back(
              std::chrono::duration<double, std::micro>(Steady::now() - t0).count());
        }
      });
    for (auto& t : pool) t.join();
    side.seconds += std::chrono::duration<double>(Steady::now() - start).count();
    for (auto& l : lat) side.latenciesUs.insert(side.latenciesUs.end(), l.begin(), l.end());
  };
  for (auto _ : state) {
    for (int b = 0; b < kBursts; ++b) {
      burst(*sides[static_cast<std::size_t>(b % 2)]);
      burst(*sides[static_cast<std::size_t>(1 - b % 2)]);
    }
    state.SetIterationTime(sides[0]->seconds + sides[1]->seconds);
  }
  for (auto& side : sides) {
    auto& l = side->latenciesUs;
    std::sort(l.begin(), l.end());
    const std::string n = std::to_string(side->players);
    state.counters["ops_per_s_" + n] = static_cast<double>(l.size()) / side->seconds;
    state.counters["p999_us_" + n] = l[l.size() * 999 / 1000];
  }
  state.counters["cost_ratio"] =
      state.counters["ops_per_s_10000"] / state.counters["ops_per_s_1000000"];
  state.counters["p999_ratio"] =
      state.counters["p999_us_1000000"] / state.counters["p999_us_10000"];
}

void bareSqlite(benchmark::State& state) {
  TempDir dir;
  for (auto _ : state)
    keep(state, "bare_sqlite", hilo::bench::bareSqliteAdd(dir.file("bare.db"), kSeconds));
}

void pgbench(benchmark::State& state) {
  const int clients = static_cast<int>(state.range(0));
  resetPg(pgUrl());
  {
    StorageOptions options;
    options.connections = 1;
    auto storage = openStorage(pgUrl(), options);
    for (int i = 0; i < clients; ++i) {
      AccountRecord a{std::to_string(i), "HILO", "pgbench-" + std::to_string(i), "", "", "", 0};
      if (!storage->deviceAccount(a, {{"CO", 0}}, true).ok()) std::abort();
    }
  }
  for (auto _ : state) {
    try {
      keep(state, "pgbench/" + std::to_string(clients),
           hilo::bench::pgbenchAdd(pgUrl(), clients, kSeconds));
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
    }
  }
}

// E-mail logins at the default cost, each connection its own account; RateLimited (every
// hashing slot busy) is asked again after the game's backoff and not counted.
void httpLogin(benchmark::State& state) {
  const int connections = static_cast<int>(state.range(0));
  TempDir dir;
  const std::string title = dir.file("title.json");
  std::ofstream(title) << kTitle;
  ServerProcess server(freshDb("sqlite", dir), serverConfig(title, ""));
  hilo::bench::registerLoginPlayers(server.port(), connections);
  std::vector<std::unique_ptr<HttpClient>> clients;
  for (int c = 0; c < connections; ++c)
    clients.push_back(std::make_unique<HttpClient>(server.port()));
  std::vector<hilo::bench::LoginBackoff> backoffs;
  for (int c = 0; c < connections; ++c) backoffs.emplace_back(static_cast<unsigned>(c) + 1);
  for (auto _ : state) {
    auto f = hilo::bench::measure(connections, kSeconds, [&](int c) {
      auto& backoff = backoffs[static_cast<std::size_t>(c)];
      for (;;) {
        auto r = clients[static_cast<std::size_t>(c)]->post(
            "/v1/login/email", {{"title", "HILO"},
                                {"email", hilo::bench::loginAddress(c)},
                                {"password", hilo::bench::kLoginPassword}});
        if (r.status == 200) return backoff.succeeded();
        if (r.status != 429) std::abort();
        std::this_thread::sleep_for(backoff.next(r.header("retry-after")));
      }
    });
    keep(state, "login/" + std::to_string(connections), f);
    results()["login_peak_mib/" + std::to_string(connections)] = {
        hilo::bench::peakMemoryMiB(server.pid()), 0, 0};
  }
}

void bareHash(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  for (auto _ : state)
    keep(state, "bare_hash/" + std::to_string(threads),
         hilo::bench::bareHashing(threads, kSeconds));
}

double rate(const std::string& name) {
  auto it = results().find(name);
  return it == results().end() ? 0 : it->second.perSecond;
}

std::string cell(const std::string& name) {
  auto it = results().find(name);
  if (it == results().end()) return "-";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f/s p99 %.2fms", it->second.perSecond,
                it->second.p99Us / 1000);
  return buf;
}

std::string ratio(double a, double b) {
  if (a == 0 || b == 0) return "-";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2fx", a / b);
  return buf;
}

void printSummary(std::size_t hashSlots) {
  const double bare = rate("bare_sqlite");
  std::printf("\nDurable /v1/currency/add, SQLite (bare loop, one transaction each: %.0f/s)\n",
              bare);
  std::printf("%6s  %-24s %-24s %-24s %-10s %s\n", "conns", "group, synchronous=FULL",
              "group, sync overlapped", "one commit per call", "group/bare", "overlap/bare");
  for (int c : kConnections) {
    const std::string n = std::to_string(c);
    std::printf("%6d  %-24s %-24s %-24s %-10s %s\n", c, cell("sqlite/" + n).c_str(),
                cell("sqlite_overlapped/" + n).c_str(), cell("sqlite_per_call/" + n).c_str(),
                ratio(rate("sqlite/" + n), bare).c_str(),
                ratio(rate("sqlite_overlapped/" + n), bare).c_str());
  }
  std::printf("%6s  %-24s %-24s (clients asleep in their read: the wake-up counts) %s %s\n", "1",
              cell("sqlite_sleeping/1").c_str(), cell("sqlite_overlapped_sleeping/1").c_str(),
              ratio(rate("sqlite_sleeping/1"), bare).c_str(),
              ratio(rate("sqlite_overlapped_sleeping/1"), bare).c_str());
  if (!pgUrl().empty()) {
    std::printf("\nDurable /v1/currency/add, PostgreSQL\n");
    std::printf("%6s  %-24s %-12s %s\n", "conns", "hilo-server", "pgbench", "server/pgbench");
    for (int c : kConnections) {
      const std::string n = std::to_string(c);
      std::printf("%6d  %-24s %-12.0f %s\n", c, cell("postgres/" + n).c_str(), rate("pgbench/" + n),
                  ratio(rate("postgres/" + n), rate("pgbench/" + n)).c_str());
    }
    std::printf("%6s  %-24s (its client sleeping in its read)\n", "1",
                cell("postgres_sleeping/1").c_str());
  }
  std::printf("\nE-mail logins at the default cost (%zu hashing slots)\n", hashSlots);
  for (int c : {1, 16}) {
    const std::string n = std::to_string(c);
    const int bareThreads = static_cast<int>(std::min<std::size_t>(hashSlots, c));
    std::printf("%6d conns  %-24s bare hashing on %d threads %.1f/s  %s  peak %.0f MiB\n", c,
                cell("login/" + n).c_str(), bareThreads,
                rate("bare_hash/" + std::to_string(bareThreads)),
                ratio(rate("login/" + n), rate("bare_hash/" + std::to_string(bareThreads))).c_str(),
                rate("login_peak_mib/" + n));
  }
}

template <typename F, typename... Args>
void add(const std::string& name, F f, const std::vector<int>& args, Args... extra) {
  auto* b = benchmark::RegisterBenchmark(name.c_str(), f, extra...);
  for (int a : args) b->Arg(a);
  b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  // A wrong command line fails before any database is started; the run again parses it again.
  std::vector<char*> original(argv, argv + argc);
  hilo::bench::parseBenchmarkArgs(argc, argv);
  // pgbench's 256 clients, then a server's pool; a PostgreSQL given that cannot take them or
  // is not durable is set aside for a private one.
  setenv("PG_TEST_OPTS", ("-c max_connections=" + std::to_string(kPgConnections)).c_str(), 1);
  bool suitable = false;
  if (!pgUrl().empty()) {
    hilo::bench::PgSettings pg;
    try {
      pg = hilo::bench::pgSettings(pgUrl());
    } catch (const std::exception& e) {
      std::printf("PostgreSQL at HILO_TEST_PG_URL: %s\n", e.what());
    }
    std::printf(
        "PostgreSQL: max_connections %d (less the reserved), fsync=%s, "
        "synchronous_commit=%s, commit_delay=%s\n",
        pg.maxConnections, pg.fsync.c_str(), pg.synchronousCommit.c_str(), pg.commitDelay.c_str());
    suitable = pg.durable() && pg.maxConnections >= kPgConnections - 8;
    if (!suitable && std::getenv("HILO_BENCH_NO_PG") == nullptr) {
      std::printf("PostgreSQL: too few connections or not durable; running on a private one\n");
      std::fflush(stdout);
    }
  }
  hilo::bench::rerunWithPrivatePostgres(original, suitable);
  const HashSlots slots(0);
  add("bare_sqlite_add", bareSqlite, {1});
  // Each overlapped figure beside FULL's at the same count: the machine's load drifts.
  for (int c : kConnections) {
    add("http_add/sqlite/group_commit", httpAdd, {c}, std::string("sqlite"));
    add("http_add/sqlite/overlapped_sync", httpAdd, {c}, std::string("sqlite_overlapped"));
  }
  add("http_add_sleeping_client/sqlite/group_commit", httpAddSleeping, {1}, std::string("sqlite"));
  add("http_add_sleeping_client/sqlite/overlapped_sync", httpAddSleeping, {1},
      std::string("sqlite_overlapped"));
  add("http_add/sqlite/per_call", httpAdd, kConnections, std::string("sqlite_per_call"));
  std::vector<std::string> kinds = {"sqlite"};
  if (!pgUrl().empty()) {
    kinds.push_back("postgres");
    // Each server figure right after pgbench's at the same count: the machine's load drifts.
    for (int c : kConnections) {
      add("pgbench_add", pgbench, {c});
      add("http_add/postgres", httpAdd, {c}, std::string("postgres"));
    }
    add("http_add_sleeping_client/postgres", httpAddSleeping, {1}, std::string("postgres"));
  }
  for (const auto& kind : kinds)
    add("http_add_rules_cost/" + kind, httpAddRulesCost, {1, 16}, kind);
  add("store_add_rules_cost/sqlite", storeRulesCost, {1});
  add("http_inventory_players", httpPlayersCost, {1, 16});
  add("bare_hash", bareHash, {1, static_cast<int>(slots.size())});
  add("http_login", httpLogin, {1, 16});
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printSummary(slots.size());
  return 0;
}
