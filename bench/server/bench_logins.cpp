// Logins the server refuses, through a real hilo-server: what a login the address's limit
// refuses costs the server (16 connections from one address, e-mail logins, the default
// limits), and e-mail logins at the default cost past the hashing slots against bare hashing
// on as many threads as slots. Each with clients that send a refused login again at once and
// with clients that back off as the game does (LoginBackoff), in interleaved rounds. With
// HILO_BENCH_SERVER_BEFORE naming another hilo-server binary, each figure of this build's server
// is measured right after that one's, for a before-and-after in the same run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include "../BenchArgs.h"
#include "bench/server/bare_loops.h"
#include "bench/server/logins.h"
#include "server/domain/hash_slots.h"
#include "tests/server/support/http_client.h"
#include "tests/server/support/server_process.h"

using namespace hilo::server::test;
using Steady = std::chrono::steady_clock;

namespace {

constexpr double kSeconds = 3;
constexpr int kRounds = 3;
constexpr int kConnections = 16;

const char* const kTitle = R"({"id": "HILO", "currencies": {"CO": 0, "ST": 10, "CP": 0,
  "RP": 0, "SO": 0, "AO": 0, "NU": 0, "CT": 0}})";

std::string before() {
  const char* path = std::getenv("HILO_BENCH_SERVER_BEFORE");
  return path == nullptr ? "" : path;
}

std::string address(int i) {
  return "player" + std::to_string(i) + "@example.com";
}

// One server for every round: "refused" runs the default login limits at the cheapest hash
// (what is measured is the refusal), "hashing" no limits at the default cost.
ServerProcess& server(const std::string& which, bool old) {
  static std::map<std::string, std::unique_ptr<TempDir>> dirs;
  static std::map<std::string, std::unique_ptr<ServerProcess>> servers;
  const std::string key = which + (old ? "/before" : "/after");
  if (auto it = servers.find(key); it != servers.end()) return *it->second;
  auto& dir = dirs[key] = std::make_unique<TempDir>();
  const std::string title = dir->file("title.json");
  std::ofstream(title) << kTitle;
  const std::string limits = which == "refused"
                                 ? R"("password_cost": "minimum")"
                                 : R"("logins_per_minute": 0, "account_logins_per_minute": 0)";
  const std::string config = R"({"log_level": "warn", "earning_rules": false, )" + limits +
                             R"(, "titles": [")" + title + "\"]}";
  // Runs the other binary in place of this build's, with the same command line.
  std::vector<std::string> prefix;
  if (old) prefix = {"/bin/sh", "-c", "shift; exec \"$0\" \"$@\"", before()};
  auto& s = servers[key] = std::make_unique<ServerProcess>(
      dir->file("bench.db"), config, std::map<std::string, std::string>{}, prefix);
  if (which == "hashing") hilo::bench::registerLoginPlayers(s->port(), kConnections);
  return *s;
}

struct Round {
  double answered = 0;     // a second
  double taken = 0;        // logins past every limit, a second
  double refused = 0;      // 429s a second
  double serverCpuUs = 0;  // server CPU per answered login
  double serverCores = 0;  // server CPU per second of the run
};

std::map<std::string, std::vector<Round>>& rounds() {
  static std::map<std::string, std::vector<Round>> r;
  return r;
}

std::map<std::string, std::vector<double>>& anchors() {
  static std::map<std::string, std::vector<double>> r;
  return r;
}

// `kConnections` clients send e-mail logins for kSeconds; a refused one again at once or after
// the client's backoff.
Round drive(ServerProcess& s, bool backOff) {
  struct alignas(64) Count {
    std::uint64_t taken = 0, refused = 0;
  };
  std::vector<Count> counts(kConnections);
  std::vector<std::thread> clients;
  std::atomic<bool> failed = false;
  const double cpuBefore = cpuSeconds(s.pid());
  const auto start = Steady::now();
  const auto until =
      start + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(kSeconds));
  for (int c = 0; c < kConnections; ++c)
    clients.emplace_back([&, c] {
      HttpClient http(s.port());
      hilo::bench::LoginBackoff backoff(static_cast<unsigned>(c) + 1);
      auto& mine = counts[static_cast<std::size_t>(c)];
      while (Steady::now() < until) {
        const auto r = http.post(
            "/v1/login/email",
            {{"title", "HILO"}, {"email", address(c)}, {"password", "correct horse battery"}});
        if (r.status == 429) {
          ++mine.refused;
          if (backOff)
            std::this_thread::sleep_until(
                std::min(until, Steady::now() + backoff.next(r.header("retry-after"))));
          continue;
        }
        // 200, or 404 for the refused-login server's accounts that do not exist.
        if (r.status != 200 && r.status != 404) failed = true;
        ++mine.taken;
        backoff.succeeded();
      }
    });
  for (auto& t : clients) t.join();
  const double elapsed = std::chrono::duration<double>(Steady::now() - start).count();
  const double cpu = cpuSeconds(s.pid()) - cpuBefore;
  if (failed) std::fprintf(stderr, "a login was answered other than 200, 404 or 429\n");
  Round r;
  for (const auto& n : counts) {
    r.taken += static_cast<double>(n.taken);
    r.refused += static_cast<double>(n.refused);
  }
  const double answered = r.taken + r.refused;
  r.serverCpuUs = answered == 0 ? 0 : cpu * 1e6 / answered;
  r.answered = answered / elapsed;
  r.taken /= elapsed;
  r.refused /= elapsed;
  r.serverCores = cpu / elapsed;
  return r;
}

void loginRound(benchmark::State& state, const std::string& which, bool old, bool backOff) {
  ServerProcess& s = server(which, old);
  for (auto _ : state) {
    const Round r = drive(s, backOff);
    rounds()[which + (old ? "/before" : "/after") + (backOff ? "/backing_off" : "/at_once")]
        .push_back(r);
    state.SetIterationTime(kSeconds);
    state.counters["answered_per_s"] = r.answered;
    state.counters["taken_per_s"] = r.taken;
    state.counters["server_cpu_us"] = r.serverCpuUs;
  }
}

void bareHash(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const auto f = hilo::bench::bareHashing(threads, kSeconds);
    anchors()["bare_hash"].push_back(f.perSecond);
    state.SetIterationTime(kSeconds);
    state.counters["ops_per_s"] = f.perSecond;
  }
}

void printSummary(std::size_t slots) {
  const std::vector<std::string> servers = before().empty()
                                               ? std::vector<std::string>{"after"}
                                               : std::vector<std::string>{"before", "after"};
  std::printf("\nE-mail logins from %d connections at one address, the default limits; per round\n",
              kConnections);
  std::printf("%-8s %-12s %5s %14s %12s %12s %14s %12s\n", "server", "client", "round",
              "answered/s", "429/s", "taken/s", "server us/call", "server cores");
  for (const char* client : {"at_once", "backing_off"})
    for (const auto& name : servers) {
      const auto& list = rounds()["refused/" + name + "/" + client];
      for (std::size_t i = 0; i < list.size(); ++i)
        std::printf("%-8s %-12s %5zu %14.0f %12.0f %12.1f %14.2f %12.3f\n", name.c_str(), client,
                    i + 1, list[i].answered, list[i].refused, list[i].taken, list[i].serverCpuUs,
                    list[i].serverCores);
    }
  std::printf(
      "\nE-mail logins at the default cost from %d connections, %zu hashing slots; per "
      "round, against bare hashing on %zu threads in the same round\n",
      kConnections, slots, slots);
  std::printf("%-8s %-12s %5s %12s %10s %8s %12s %14s\n", "server", "client", "round", "logins/s",
              "bare/s", "ratio", "429/s", "server cores");
  const auto& bare = anchors()["bare_hash"];
  for (const char* client : {"at_once", "backing_off"})
    for (const auto& name : servers) {
      const auto& list = rounds()["hashing/" + name + "/" + client];
      for (std::size_t i = 0; i < list.size(); ++i) {
        const double anchor = i < bare.size() ? bare[i] : 0;
        std::printf("%-8s %-12s %5zu %12.1f %10.1f %8.2f %12.0f %14.3f\n", name.c_str(), client,
                    i + 1, list[i].taken, anchor, anchor == 0 ? 0 : list[i].taken / anchor,
                    list[i].refused, list[i].serverCores);
      }
    }
}

}  // namespace

int main(int argc, char** argv) {
  hilo::bench::parseBenchmarkArgs(argc, argv);
  const hilo::server::HashSlots slots(0);
  const auto add = [](const std::string& name, auto f) {
    benchmark::RegisterBenchmark(name.c_str(), f)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  };
  std::vector<bool> olds = {false};
  if (!before().empty()) olds = {true, false};
  // Every round has each server and client in turn, so a drifting load slows them alike.
  for (int round = 0; round < kRounds; ++round) {
    for (const bool backOff : {false, true})
      for (const bool old : olds)
        add(std::string("refused_logins/") + (old ? "before" : "after") +
                (backOff ? "/backing_off" : "/at_once"),
            [old, backOff](benchmark::State& s) { loginRound(s, "refused", old, backOff); });
    benchmark::RegisterBenchmark("bare_hash", bareHash)
        ->Arg(static_cast<int>(slots.size()))
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    for (const bool backOff : {false, true})
      for (const bool old : olds)
        add(std::string("hashing_logins/") + (old ? "before" : "after") +
                (backOff ? "/backing_off" : "/at_once"),
            [old, backOff](benchmark::State& s) { loginRound(s, "hashing", old, backOff); });
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printSummary(slots.size());
  return 0;
}
