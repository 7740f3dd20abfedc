/*
 * Runs a timed soak and turns its outcome into one report. runSoak starts the servers on one
 * database, logs the players in, then lets client threads make calls while one thread per server
 * stops and restarts it and, on PostgreSQL, another ends the servers' connections. Runs tells the
 * clients which server run is up, and Tally gathers counters and faults under one mutex. The order
 * at the end matters: clients finish first, then the servers get their last stop, and only then is
 * the ledger compared with the players' books.
 */
#include "tests/server/support/soak.h"

#include <libpq-fe.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <fstream>
#include <latch>
#include <sstream>
#include <thread>

#include "tests/server/support/server_process.h"
#include "tests/server/support/soak_client.h"
#include "tests/server/support/soak_ledger.h"
#include "tests/server/support/temp_dir.h"

namespace hilo::server::test::soak {

namespace {

using Steady = std::chrono::steady_clock;

// On the heap because PlayerBook holds a mutex and so cannot be moved; the pointers given to
// clients also stay valid when the owning vectors are moved. The id, token and balances stay empty
// until setUp fills them.
std::unique_ptr<PlayerBook> book(std::string device, bool owned) {
  auto b = std::make_unique<PlayerBook>();
  b->device = std::move(device);
  b->owned = owned;
  return b;
}

// Logs the player in on the first run, before any fault, and takes its opening balances.
void setUp(PlayerBook& b, unsigned short port) {
  // Takes no lock on the book, as the client threads have not started yet. A refusal throws out of
  // runSoak instead of counting as a fault, since without a login there is no opening balance to
  // check against.
  HttpClient http(port);
  auto r =
      http.post("/v1/login/device", {{"title", "HILO"}, {"device_id", b.device}, {"create", true}});
  if (r.status != 200) throw std::runtime_error("soak login failed: " + r.body);
  b.id = r.json["player_id"].get<std::string>();
  b.token = r.json["session"].get<std::string>();
  auto inventory = http.post("/v1/inventory", nlohmann::json::object(), b.token);
  if (inventory.status != 200) throw std::runtime_error("soak inventory failed: " + inventory.body);
  for (const auto& [code, value] : inventory.json["currencies"].items())
    b.known[code] = value.get<std::int64_t>();
}

// Stops and restarts the server at random until `until`, and leaves it running.
void chaos(ServerProcess& server, Runs& runs, Tally& tally, const SoakOptions& o,
           Steady::time_point until) {
  // The seed fixes the sequence of draws, but not which calls are in flight when a stop comes, so
  // two runs with one seed can still differ.
  std::mt19937_64 rng(o.seed);
  std::uniform_real_distribution<double> upFor(o.minUp, o.maxUp);
  std::uniform_real_distribution<double> quickFor(0.02, 0.3);
  std::uniform_int_distribution<int> downFor(0, 200);
  const auto say = [&](const std::string& line) {
    if (o.progress) o.progress("server " + std::to_string(runs.server()) + ": " + line);
  };
  for (;;) {
    // Some runs are stopped soon after they listen, while the first calls come in.
    const double up = std::uniform_real_distribution<double>(0, 1)(rng) < o.quickShare
                          ? quickFor(rng)
                          : upFor(rng);
    // The deadline is tested before sleeping: if the next stop would fall at or after `until`, the
    // server is left up so that clients can still re-send their lost calls to it.
    const auto next = Steady::now() + std::chrono::duration_cast<Steady::duration>(
                                          std::chrono::duration<double>(up));
    if (next >= until) return;
    std::this_thread::sleep_until(next);
    const double roll = std::uniform_real_distribution<double>(0, 1)(rng);
    // One roll picks among three endings. With shares of 0.25 and 0.1, a roll of 0.2 is a SIGTERM,
    // 0.3 a SIGTERM cut short, and 0.35 or more a plain SIGKILL.
    const bool term = roll < o.terminateShare;
    // Now and then a SIGTERM's drain is cut short by a SIGKILL.
    const bool cut = !term && roll < o.terminateShare + o.cutShare;
    // A cut run is entered as Killed, not Terminated, because its drain may not have finished.
    runs.down(term ? Ending::Terminated : Ending::Killed);
    if (term) {
      const int status = server.stop();
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        tally.fault("SIGTERM: the server ended with status " + std::to_string(status));
    } else {
      if (cut) {
        ::kill(server.pid(), SIGTERM);
        // A tenth of the 0 to 200 ms draw, so the drain gets 0 to 20 ms before the SIGKILL.
        std::this_thread::sleep_for(std::chrono::milliseconds(downFor(rng) / 10));
      }
      server.kill();
    }
    {
      std::lock_guard lock(tally.mutex);
      ++(term ? tally.report.terminations : cut ? tally.report.cutShort : tally.report.kills);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(downFor(rng)));
    // As a supervisor would, start again a server that stopped at start (on PostgreSQL its
    // store's connection may be ended while it opens).
    std::string failed;
    // At most three tries, ended early by the first that leaves the server running. Each failure
    // is counted in the report, but only three in a row make a fault.
    for (int attempt = 0; attempt < 3 && !server.running(); ++attempt) {
      try {
        server.start();
      } catch (const std::exception& e) {
        failed = e.what();
        std::lock_guard lock(tally.mutex);
        ++tally.report.failedStarts;
      }
    }
    if (!server.running()) {
      tally.fault("restart: " + failed);
      // Releases clients waiting in awaitUp, which would otherwise wait for a run that is not
      // coming.
      runs.broken();
      return;
    }
    {
      std::lock_guard lock(tally.mutex);
      ++tally.report.restarts;
    }
    // Announced only after start() has returned, so clients are not sent to a port before the
    // server listens on it. The port is passed each time because it may differ from the last
    // run's.
    runs.up(server.port());
    say(std::string(term  ? "terminated"
                    : cut ? "terminated and killed"
                          : "killed") +
        ", restarted on port " + std::to_string(server.port()));
  }
}

// Ends every other connection to the database at random times until `until`: the servers'
// calls in flight on them fail, and each must answer as if it never ran or as if it did.
void dropConnections(const SoakOptions& o, Tally& tally, Steady::time_point until) {
  // The offset gives this thread a different sequence from the first server's chaos, which uses
  // the plain seed.
  std::mt19937_64 rng(o.seed + 77);
  // Random gaps with a mean of 1 / rate seconds: 0.5 drops per second means one every 2 seconds on
  // average. The rate must be above zero, which runSoak checks before starting this thread.
  std::exponential_distribution<double> gap(o.pgDropsPerSecond);
  PGconn* conn = PQconnectdb(o.db.c_str());
  for (;;) {
    const auto next = Steady::now() + std::chrono::duration_cast<Steady::duration>(
                                          std::chrono::duration<double>(gap(rng)));
    if (next >= until) break;
    std::this_thread::sleep_until(next);
    // The query spares its own backend, but this connection can still be lost in other ways, and a
    // failed first connect is retried here too.
    if (PQstatus(conn) != CONNECTION_OK) PQreset(conn);
    PGresult* r = PQexec(conn,
                         "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                         "WHERE datname = current_database() AND pid <> pg_backend_pid()");
    // A failed query, even one with a null result, gives another status and is left uncounted; the
    // loop simply tries again after the next gap.
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
    PQclear(r);
    std::lock_guard lock(tally.mutex);
    if (ok) ++tally.report.pgDrops;
  }
  PQfinish(conn);
}

// The soak's title: the built-in one's currencies and default earning rules, with coins to
// spare so that purchases stay affordable while credits are held to the rules' small amounts,
// and no limit on the accounts its one address makes.
std::string writeTitle(const TempDir& dir) {
  nlohmann::json catalog = nlohmann::json::array();
  for (const auto& [id, price] : std::map<std::string, int>{{"1 USD For Tier 1 Countries", 2000},
                                                            {"1 USD For Tier 2 Countries", 2500},
                                                            {"1 USD For Tier 4 Countries", 4500},
                                                            {"3 USD For Tier 1 Countries", 5500}})
    catalog.push_back({{"item_id", id}, {"price", price}, {"currency", "CO"}});
  // Even at the dearest price, 5500, the opening 100000000 CO pays for 18181 purchases.
  const nlohmann::json title = {{"id", "HILO"},
                                {"currencies",
                                 {{"CO", 100000000},
                                  {"ST", 10},
                                  {"CP", 0},
                                  {"RP", 0},
                                  {"SO", 0},
                                  {"AO", 0},
                                  {"NU", 0},
                                  {"CT", 0}}},
                                {"catalog", catalog},
                                // Every player of the soak comes from loopback.
                                {"accounts_per_address_per_hour", 0}};
  const std::string path = dir.file("title.json");
  std::ofstream(path) << title.dump();
  return path;
}

// Overwrites any earning_rules and titles already in the config, so the soak's title is the only
// one listed. Text that is not valid JSON throws.
std::string withRules(const std::string& config, const std::string& titleFile) {
  nlohmann::json j = nlohmann::json::parse(config);
  j["earning_rules"] = true;
  j["titles"] = {titleFile};
  return j.dump();
}

// The end of a server's log, for a report with faults.
std::string lastLines(const std::string& path, std::size_t n) {
  // A file that cannot be opened yields no lines and so an empty string. At most n + 1 lines are
  // held at a time, however long the log is.
  std::ifstream in(path);
  std::deque<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
    if (lines.size() > n) lines.pop_front();
  }
  std::string out;
  for (const auto& l : lines) out += "  " + l + "\n";
  return out;
}

}  // namespace

std::int64_t SoakReport::totalCalls() const {
  std::int64_t n = 0;
  for (const auto& [kind, count] : calls) n += count;
  return n;
}

std::string SoakReport::summary() const {
  std::ostringstream out;
  // Keeps the per-second and per-minute rates from dividing by zero. As an example, 15 stops in 30
  // seconds print as 30 stops/min.
  const double s = seconds > 0 ? seconds : 1;
  out << "soak: " << seconds << " s, " << totalCalls() << " calls ("
      << static_cast<std::int64_t>(static_cast<double>(totalCalls()) / s) << "/s), " << answered
      << " answered, " << lost << " lost, " << resent << " re-sent, " << repeated
      << " repeated on purpose\n";
  out << "soak: " << credited << " credits accepted, " << refused << " refused past the ceiling\n";
  out << "soak: calls by kind:";
  for (const auto& [kind, n] : calls) out << " " << kind << " " << n;
  out << "\nsoak: " << kills << " SIGKILLs, " << terminations << " SIGTERMs, " << cutShort
      << " SIGTERMs cut short by a SIGKILL, " << restarts << " restarts ("
      << static_cast<double>(kills + terminations + cutShort) * 60 / s << " stops/min), " << pgDrops
      << " times every PostgreSQL connection of the servers ended, " << failedStarts
      << " starts failed (and were tried again)\n";
  out << "soak: " << players << " players, " << ledgerRows << " ledger rows, " << purchases
      << " purchases, " << payouts << " payouts; " << faults.size() << " faults\n";
  // Prints the first 30 faults only; the count printed above covers them all.
  for (std::size_t i = 0; i < faults.size() && i < 30; ++i) out << "  fault: " << faults[i] << "\n";
  out << logTail;
  return out.str();
}

SoakReport runSoak(const SoakOptions& o) {
  // At least one server, since servers[0] is used below for the logins and the ledger check.
  const int n = std::max(1, o.servers);
  // Declared before the servers so that it is destroyed after them: their config names the title
  // file in this folder.
  const TempDir titleDir;
  const std::string config = withRules(o.config, writeTitle(titleDir));
  std::vector<std::unique_ptr<ServerProcess>> servers;
  std::vector<std::unique_ptr<Runs>> runs;
  for (int s = 0; s < n; ++s) {
    servers.push_back(std::make_unique<ServerProcess>(o.db, config));
    runs.push_back(std::make_unique<Runs>(servers.back()->port(), s, n));
  }
  // All players log in through the first server; the others work on the same database.
  const unsigned short first = servers[0]->port();
  Tally tally;
  std::vector<std::unique_ptr<PlayerBook>> shared;
  std::vector<PlayerBook*> sharedView;
  const std::string prefix = "soak-" + std::to_string(o.seed);
  for (int i = 0; i < o.sharedPlayers; ++i) {
    shared.push_back(book(prefix + "-shared" + std::to_string(i), false));
    setUp(*shared.back(), first);
    sharedView.push_back(shared.back().get());
  }
  std::vector<std::unique_ptr<Client>> clients;
  for (int c = 0; c < o.clients; ++c) {
    std::vector<std::unique_ptr<PlayerBook>> own;
    for (int i = 0; i < o.playersPerClient; ++i) {
      own.push_back(book(prefix + "-c" + std::to_string(c) + "-p" + std::to_string(i), true));
      setUp(*own.back(), first);
    }
    // Each client calls one server; the shared players are called on all of them.
    clients.push_back(std::make_unique<Client>(c, *runs[static_cast<std::size_t>(c % n)], tally,
                                               sharedView, std::move(own), o));
  }

  const auto start = Steady::now();
  const auto until = start + std::chrono::duration_cast<Steady::duration>(
                                 std::chrono::duration<double>(o.seconds));
  std::vector<std::thread> threads;
  for (auto& c : clients) threads.emplace_back([&c, until] { c->run(until); });
  // A server started by a thread is killed when that thread ends (PR_SET_PDEATHSIG), so each
  // server's thread lives until its last stop, after the clients are done.
  std::latch clientsDone(1);
  std::vector<std::thread> stoppers;
  for (std::size_t s = 0; s < servers.size(); ++s)
    stoppers.emplace_back([&, s] {
      // A copy with its own seed, so that the servers do not stop in step: server 0 keeps the
      // seed, server 1 gets it plus 1000.
      SoakOptions own = o;
      own.seed = o.seed + 1000 * s;
      chaos(*servers[s], *runs[s], tally, own, until);
      clientsDone.wait();
      // A server that chaos could not bring back has no last run to stop, and its fault is already
      // recorded.
      if (!servers[s]->running()) return;
      runs[s]->down(Ending::Terminated);
      const int status = servers[s]->stop();
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        tally.fault("the last SIGTERM: the server ended with status " + std::to_string(status));
    });
  std::thread dropper;
  if (o.db.starts_with("postgres") && o.pgDropsPerSecond > 0)
    dropper = std::thread([&] { dropConnections(o, tally, until); });
  for (auto& t : threads) t.join();
  if (dropper.joinable()) dropper.join();
  // Includes the time clients spent re-sending after `until`, but not the servers' last stops.
  tally.report.seconds = std::chrono::duration<double>(Steady::now() - start).count();
  // Must follow the client joins: released earlier, the servers would stop while clients are still
  // re-sending lost calls.
  clientsDone.count_down();
  for (auto& t : stoppers) t.join();

  std::vector<Ending> endings;
  for (std::size_t s = 0; s < servers.size(); ++s) {
    const auto own = runs[s]->endings();
    for (std::size_t r = 0; r < own.size(); ++r) {
      // Rebuilds the numbering Runs gives the clients, so a change's generation indexes its
      // ending. With 2 servers, run 3 of server 1 lands at 3 * 2 + 1 = 7. Slots of a server that
      // had fewer runs stay Running.
      const std::size_t g = r * servers.size() + s;
      if (endings.size() <= g) endings.resize(g + 1, Ending::Running);
      endings[g] = own[r];
    }
  }
  std::vector<std::unique_ptr<PlayerBook>> books = std::move(shared);
  for (auto& c : clients)
    for (auto& b : c->takePlayers()) books.push_back(std::move(b));
  // Needs the stoppers joined, so that no server still writes to the database, and the books taken
  // back from the clients.
  LedgerCheck check = checkLedger(servers[0]->db(), books, endings);
  if (!tally.report.faults.empty() || !check.faults.empty())
    for (std::size_t s = 0; s < servers.size(); ++s)
      tally.report.logTail +=
          "server " + std::to_string(s) + " log:\n" + lastLines(servers[s]->logFile(), 40);
  // Moved out without the lock, as every thread that shared the tally has been joined.
  SoakReport report = std::move(tally.report);
  report.players = check.players;
  report.ledgerRows = check.ledgerRows;
  report.purchases = check.purchases;
  report.payouts = check.payouts;
  for (auto& f : check.faults) report.faults.push_back(std::move(f));
  return report;
}

}  // namespace hilo::server::test::soak
