// /v1/currency/add through a real hilo-server at 1, 16 and 64 keep-alive connections,
// on SQLite and PostgreSQL, next to the storage's own limit: the same transaction
// (balance update and ledger row) in a tight loop straight on the store.
// Without HILO_TEST_PG_URL it re-runs itself under scripts/pg-test.sh to get a
// PostgreSQL of its own (durable settings: fsync on).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include "../BenchArgs.h"
#include "server/storage/open_storage.h"
#include "server/storage/postgres_connection.h"
#include "tests/server/support/http_client.h"
#include "tests/server/support/server_process.h"

using namespace hilo::server;
using namespace hilo::server::test;
using Steady = std::chrono::steady_clock;

namespace {

std::string pgUrl() {
  const char* url = std::getenv("HILO_TEST_PG_URL");
  return url == nullptr ? "" : url;
}

void resetPg(const std::string& url) {
  PgConnection c(url);
  c.exec("DROP SCHEMA IF EXISTS public CASCADE");
  c.exec("CREATE SCHEMA public");
}

// A fresh store location per kind.
std::string freshDb(const std::string& kind, TempDir& dir) {
  if (kind == "sqlite") {
    static int n = 0;
    return dir.file("bench" + std::to_string(++n) + ".db");
  }
  resetPg(pgUrl());
  return pgUrl();
}

void report(benchmark::State& state, std::vector<double>& latenciesUs, double seconds) {
  std::sort(latenciesUs.begin(), latenciesUs.end());
  const auto at = [&](double q) {
    return latenciesUs[std::min(
        latenciesUs.size() - 1,
        static_cast<std::size_t>(q * static_cast<double>(latenciesUs.size())))];
  };
  state.SetIterationTime(seconds);
  state.counters["ops_per_s"] = static_cast<double>(latenciesUs.size()) / seconds;
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
}

// Runs op(thread) `perThread` times on each of `threads` threads at once and reports
// the rate and the latency percentiles of the calls.
template <typename Op>
void measure(benchmark::State& state, int threads, int perThread, Op&& op) {
  for (auto _ : state) {
    std::vector<std::vector<double>> lat(static_cast<std::size_t>(threads));
    std::vector<std::thread> pool;
    const auto start = Steady::now();
    for (int t = 0; t < threads; ++t)
      pool.emplace_back([&, t] {
        auto& mine = lat[static_cast<std::size_t>(t)];
        mine.reserve(static_cast<std::size_t>(perThread));
        for (int i = 0; i < perThread; ++i) {
          const auto t0 = Steady::now();
          op(t);
          mine.push_back(std::chrono::duration<double, std::micro>(Steady::now() - t0).count());
        }
      });
    for (auto& t : pool) t.join();
    const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
    std::vector<double> all;
    for (auto& v : lat) all.insert(all.end(), v.begin(), v.end());
    report(state, all, seconds);
  }
}

// With `rules`, every credit goes through the earning rules' whole check (amount, account, the
// ceiling's bucket read and written in the add's transaction) under a ceiling too high to refuse.
void httpAdd(benchmark::State& state, const std::string& kind, bool rules) {
  const int connections = static_cast<int>(state.range(0));
  const int perConnection = std::max(200, 4000 / connections);
  TempDir dir;
  const std::string title = dir.file("title.json");
  std::ofstream(title) << R"({"id": "HILO", "currencies": {"CO": 0, "ST": 10, "CP": 0, "RP": 0,
    "SO": 0, "AO": 0, "NU": 0, "CT": 0},
    "earning": {"CO": {"up_to": 255, "per_hour": 1e12, "start": 1e12}}})";
  ServerProcess server(freshDb(kind, dir),
                       std::string(R"({"log_level": "warn", "password_cost": "minimum",
    "logins_per_minute": 0, "account_logins_per_minute": 0, "titles": [")") +
                           title + R"("], "earning_rules": )" + (rules ? "true" : "false") + "}");
  std::vector<std::string> tokens;
  {
    HttpClient setup(server.port());
    for (int i = 0; i < connections; ++i) {
      auto r = setup.post("/v1/login/device",
                          {{"title", "HILO"}, {"device_id", "bench"}, {"create", true}});
      tokens.push_back(r.json["session"].get<std::string>());
    }
  }
  std::vector<std::unique_ptr<HttpClient>> clients;
  for (int c = 0; c < connections; ++c)
    clients.push_back(std::make_unique<HttpClient>(server.port(), false));
  measure(state, connections, perConnection, [&](int c) {
    const auto i = static_cast<std::size_t>(c);
    auto r = clients[i]->post("/v1/currency/add", {{"code", "CO"}, {"amount", 1}}, tokens[i]);
    if (r.status != 200) std::abort();
  });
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
}

// The server's add transaction straight on the store, `threads` callers on one row.
void storageAdd(benchmark::State& state, const std::string& kind) {
  const int threadsN = static_cast<int>(state.range(0));
  const int perThread = std::max(500, 6000 / threadsN);
  TempDir dir;
  StorageOptions options;
  options.connections = static_cast<std::size_t>(threadsN) + 1;
  auto storage = openStorage(freshDb(kind, dir), options);
  AccountRecord a{"00000000000000BB", "HILO", "bench", "", "", "", 0};
  if (!storage->deviceAccount(a, {{"CO", 0}}, true).ok()) std::abort();
  measure(state, threadsN, perThread, [&](int) {
    if (!storage->applyDelta(a.playerId, "CO", 1, reason::kAdd, 0).ok()) std::abort();
  });
}

}  // namespace

int main(int argc, char** argv) {
  // A wrong command line fails before any database is started; the run again parses it again.
  std::vector<char*> original(argv, argv + argc);
  hilo::bench::parseBenchmarkArgs(argc, argv);
  if (pgUrl().empty() && std::getenv("HILO_BENCH_NO_PG") == nullptr) {
    // Run again with a private PostgreSQL; if that is impossible, run on SQLite only.
    setenv("HILO_BENCH_NO_PG", "1", 1);
    std::vector<char*> args = {const_cast<char*>(HILO_PG_WRAPPER)};
    for (char* a : original) args.push_back(a);
    args.push_back(nullptr);
    execv(HILO_PG_WRAPPER, args.data());
  }
  std::vector<std::string> kinds = {"sqlite"};
  if (!pgUrl().empty()) kinds.push_back("postgres");
  for (const auto& kind : kinds) {
    benchmark::RegisterBenchmark(("storage_add/" + kind).c_str(), storageAdd, kind)
        ->Arg(1)
        ->Arg(16)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("http_add_rules_cost/" + kind).c_str(), httpAddRulesCost, kind)
        ->Arg(1)
        ->Arg(16)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    for (const bool rules : {false, true})
      benchmark::RegisterBenchmark(
          ("http_add/" + kind + (rules ? "/rules_on" : "/rules_off")).c_str(), httpAdd, kind, rules)
          ->Arg(1)
          ->Arg(16)
          ->Arg(64)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
