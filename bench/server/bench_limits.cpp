// What the call limits that several servers share cost on PostgreSQL: one bucket upsert
// straight on the store, and /v1/inventory and /v1/currency/add through a real hilo-server
// with the per-session limit off and on (a distinct player per connection).
// Without HILO_TEST_PG_URL it re-runs itself under scripts/pg-test.sh (durable settings).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "../BenchArgs.h"
#include "bench/server/PrivatePostgres.h"
#include "server/storage/postgres_connection.h"
#include "server/storage/postgres_storage.h"
#include "tests/server/support/http_client.h"
#include "tests/server/support/server_process.h"

using namespace hilo::server;
using namespace hilo::server::test;

namespace {

// An unset variable and an empty one both come back as "", which main takes as no PostgreSQL.
std::string pgUrl() {
  const char* url = std::getenv("HILO_TEST_PG_URL");
  return url == nullptr ? "" : url;
}

// Drops every table in the public schema, so the URL must name a database with nothing worth
// keeping.
void resetPg() {
  PgConnection c(pgUrl());
  c.exec("DROP SCHEMA IF EXISTS public CASCADE");
  c.exec("CREATE SCHEMA public");
}

// Set up by the first thread before the timed loop; every thread starts the loop together.
std::unique_ptr<PostgresStorage> store;

// The library may call this several times while it looks for an iteration count; each call starts
// from an empty schema and a new store.
void bucketTake(benchmark::State& state) {
  if (state.thread_index() == 0) {
    resetPg();
    store = std::make_unique<PostgresStorage>(pgUrl(), 17);
  }
  // A key per thread keeps the threads off each other's bucket.
  const std::string key = "caller-" + std::to_string(state.thread_index());
  for (auto _ : state)
    if (!store->takeCall(key, 1, 1e9).value()) std::abort();
  state.SetItemsProcessed(state.iterations());
  // All threads leave the timed loop together, so none is still using the store when the first one
  // drops it.
  if (state.thread_index() == 0) store.reset();
}

// Members are destroyed in reverse order, so the clients go before the server they talk to.
struct Served {
  std::unique_ptr<ServerProcess> server;
  std::vector<std::unique_ptr<HttpClient>> clients;
  std::vector<std::string> tokens;
};
std::unique_ptr<Served> served;

void httpCall(benchmark::State& state, bool add, bool sessionLimit) {
  if (state.thread_index() == 0) {
    resetPg();
    served = std::make_unique<Served>();
    // With the limit on, 1e9 calls a minute is far above what the loop reaches, so the run pays
    // for the counting and is not refused.
    served->server = std::make_unique<ServerProcess>(
        pgUrl(), std::string(R"({"log_level": "warn", "password_cost": "minimum",
          "logins_per_minute": 0, "account_logins_per_minute": 0, "earning_rules": false,
          "session_calls_per_minute": )") +
                     (sessionLimit ? "1e9" : "0") + "}");
    // Client i and token i belong to thread i; all are made here, outside the timed part.
    for (int i = 0; i < state.threads(); ++i) {
      served->clients.push_back(std::make_unique<HttpClient>(served->server->port(), false));
      auto r = served->clients.back()->post(
          "/v1/login/device",
          {{"title", "HILO"}, {"device_id", "bench-" + std::to_string(i)}, {"create", true}});
      served->tokens.push_back(r.json["session"].get<std::string>());
    }
  }
  const auto me = static_cast<std::size_t>(state.thread_index());
  for (auto _ : state) {
    auto& http = *served->clients[me];
    auto r =
        add ? http.post("/v1/currency/add", {{"code", "CO"}, {"amount", 1}}, served->tokens[me])
            : http.post("/v1/inventory", nlohmann::json::object(), served->tokens[me]);
    // A refused call must not count as a quick answer, so the first one ends the whole run.
    if (r.status != 200) {
      std::fprintf(stderr, "bench_limits: %d %s\n", r.status, r.body.c_str());
      std::abort();
    }
  }
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) served.reset();
}

}  // namespace

int main(int argc, char** argv) {
  // Copied first because the library removes the flags it knows from argv, and the run again needs
  // them all.
  std::vector<char*> original(argv, argv + argc);
  hilo::bench::parseBenchmarkArgs(argc, argv);
  hilo::bench::rerunWithPrivatePostgres(original, !pgUrl().empty());
  // Reached with no URL only when the run again got no PostgreSQL or could not be started.
  if (pgUrl().empty()) {
    std::fprintf(stderr, "bench_limits: no PostgreSQL; the shared limits exist only there\n");
    return 0;
  }
  // Wall-clock time sets the rate, since the threads mostly wait for the database and use little
  // CPU.
  benchmark::RegisterBenchmark("bucket_take/postgres", bucketTake)
      ->Threads(1)
      ->Threads(16)
      ->UseRealTime()
      ->MinTime(2);
  // Gives four names, such as http_add/postgres/session_limit_on, each run at 1 and at 16 threads.
  for (const bool add : {false, true})
    for (const bool limit : {false, true})
      benchmark::RegisterBenchmark((std::string(add ? "http_add" : "http_inventory") +
                                    "/postgres/session_limit_" + (limit ? "on" : "off"))
                                       .c_str(),
                                   httpCall, add, limit)
          ->Threads(1)
          ->Threads(16)
          ->UseRealTime()
          ->MinTime(2);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
