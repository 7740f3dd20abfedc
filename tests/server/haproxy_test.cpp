// Debian's haproxy in front of three hilo-server processes on one PostgreSQL, checking /healthz:
// game clients keep crediting through it while a process is SIGKILLed and started again and
// while PostgreSQL restarts; every acknowledged credit is stored once, every process is back in
// service within a bound, and an operator signed in through it works across the processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "tests/server/support/console_client.h"
#include "tests/server/support/protocol_client.h"
#include "tests/server/support/shared_servers.h"

namespace hilo::server::test {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Every process must be back in haproxy's service this soon after it (or its database) can
// serve again: haproxy checks every 500 ms and needs two passes, the server recovers within a
// second of the database returning.
constexpr auto kBackInService = std::chrono::seconds(15);

unsigned short freePort() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  return a.local_endpoint().port();
}

double secondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

class Haproxy {
 public:
  // `servers` are the game's listeners, `consoles` the console listeners of the same processes:
  // each is proxied by a front of its own, as the console must stay an origin apart.
  Haproxy(const TempDir& dir, const std::vector<unsigned short>& servers,
          const std::vector<unsigned short>& consoles)
      : front_(freePort()), console_(freePort()), stats_(freePort()) {
    const std::string cfg = dir.file("haproxy.cfg");
    std::ofstream out(cfg);
    out << "global\n  maxconn 4000\n"
        << "defaults\n  mode http\n  timeout connect 2s\n  timeout client 60s\n"
        << "  timeout server 60s\n  retries 2\n  option redispatch\n"
        << "frontend game\n  bind 127.0.0.1:" << front_ << "\n  default_backend hilo\n"
        << "frontend console\n  bind 127.0.0.1:" << console_ << "\n  default_backend console\n"
        << "frontend stats\n  bind 127.0.0.1:" << stats_ << "\n  stats enable\n  stats uri /stats\n"
        << "backend hilo\n  balance roundrobin\n  option httpchk GET /healthz\n"
        << "  http-check expect status 200\n  default-server inter 500ms fall 2 rise 2\n";
    for (std::size_t i = 0; i < servers.size(); ++i)
      out << "  server s" << i << " 127.0.0.1:" << servers[i] << " check\n";
    out << "backend console\n  balance roundrobin\n  option httpchk GET /admin/session\n"
        << "  http-check expect status 200\n  default-server inter 500ms fall 2 rise 2\n";
    for (std::size_t i = 0; i < consoles.size(); ++i)
      out << "  server c" << i << " 127.0.0.1:" << consoles[i] << " check\n";
    out.close();
    pid_ = fork();
    if (pid_ == 0) {
      execlp("haproxy", "haproxy", "-db", "-f", cfg.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Haproxy() {
    ::kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  unsigned short port() const { return front_; }
  unsigned short consolePort() const { return console_; }

  // haproxy's own view: "UP", "DOWN", ... of each server of `backend`, from its stats page.
  std::vector<std::string> states(const std::string& backend = "hilo") const {
    auto r = HttpClient(stats_).get("/stats;csv");
    std::vector<std::string> out;
    std::istringstream lines(r.body);
    int statusColumn = -1;
    for (std::string line; std::getline(lines, line);) {
      std::vector<std::string> cells;
      std::stringstream cellsOf(line);
      for (std::string c; std::getline(cellsOf, c, ',');) cells.push_back(c);
      if (line.rfind("# ", 0) == 0) {
        for (std::size_t i = 0; i < cells.size(); ++i)
          if (cells[i] == "status") statusColumn = static_cast<int>(i);
      } else if (statusColumn >= 0 && cells.size() > 1 && cells[0] == backend &&
                 cells[1] != "BACKEND" && cells[1] != "FRONTEND") {
        out.push_back(cells[static_cast<std::size_t>(statusColumn)]);
      }
    }
    return out;
  }
  // Seconds until every server of `backend` is UP in haproxy; -1 after `bound`.
  double untilAllUp(std::chrono::seconds bound, const std::string& backend = "hilo") const {
    const auto start = Clock::now();
    while (Clock::now() - start < bound) {
      const auto s = states(backend);
      if (!s.empty() && std::all_of(s.begin(), s.end(), [](const auto& x) { return x == "UP"; }))
        return secondsSince(start);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }
  bool waitForDown(std::size_t server, std::chrono::seconds bound) const {
    const auto start = Clock::now();
    while (Clock::now() - start < bound) {
      const auto s = states();
      if (s.size() > server && s[server].rfind("DOWN", 0) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  unsigned short front_;
  unsigned short console_;
  unsigned short stats_;
  pid_t pid_ = -1;
};

// A game client crediting one coin at a time, each credit under its own key, sent again with
// the same key until it is acknowledged: so an acknowledged credit must be stored exactly once.
struct Crediting {
  Player player;
  std::atomic<long> acknowledged{0};
  std::atomic<long> resent{0};
};

void credit(unsigned short port, Crediting& c, const std::atomic<bool>& stop) {
  HttpClient client(port, false);
  for (long i = 0; !stop; ++i) {
    const std::string key = c.player.id + "-" + std::to_string(i);
    const auto giveUp = Clock::now() + std::chrono::seconds(120);
    for (;;) {
      auto r =
          client.post("/v1/currency/add", {{"code", "CO"}, {"amount", 1}}, c.player.token, key);
      if (r.status == 200) {
        ++c.acknowledged;
        break;
      }
      if (Clock::now() > giveUp) return;
      ++c.resent;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
}

TEST(HaproxyDeployment, CreditsSurviveAKilledProcessAndADatabaseRestartAndTheConsoleWorksAcross) {
  TempDir dir;
  const std::string url = freshDatabase("postgres", dir);
  const TestPostgres db;
  if (url.empty() || db.ctl.empty()) GTEST_SKIP() << "needs the test PostgreSQL";
  if (std::system("command -v haproxy >/dev/null") != 0)
    GTEST_SKIP() << "needs haproxy (scripts/deps.sh installs it)";
  std::vector<std::unique_ptr<ServerProcess>> servers;
  std::vector<unsigned short> ports, consoles;
  for (int i = 0; i < 3; ++i) {
    servers.push_back(std::make_unique<ServerProcess>(
        url, testConfig(R"("logins_per_minute": 0, "account_logins_per_minute": 0,
                            "earning_rules": false, "threads": 8, "db_connections": 8)")));
    servers.back()->keepPort();
    ports.push_back(servers.back()->port());
    consoles.push_back(servers.back()->consolePort());
  }
  Haproxy lb(dir, ports, consoles);
  ASSERT_GE(lb.untilAllUp(std::chrono::seconds(60)), 0) << "haproxy never saw the servers up";

  HttpClient client(lb.port());
  std::vector<std::unique_ptr<Crediting>> players;
  for (int i = 0; i < 6; ++i) {
    players.push_back(std::make_unique<Crediting>());
    players.back()->player = loginDevice(client, "lb-player-" + std::to_string(i));
  }
  std::atomic<bool> stop{false};
  std::vector<std::jthread> clients;
  for (auto& p : players) clients.emplace_back([&, c = p.get()] { credit(lb.port(), *c, stop); });
  const auto total = [&] {
    long n = 0;
    for (auto& p : players) n += p->acknowledged;
    return n;
  };
  const auto waitForCredits = [&](long more) {
    const long target = total() + more;
    const auto until = Clock::now() + std::chrono::seconds(120);
    while (total() < target && Clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return total() >= target;
  };
  ASSERT_TRUE(waitForCredits(100));

  // One process killed outright, then started again on its port.
  servers[1]->kill();
  const bool sawDown = lb.waitForDown(1, std::chrono::seconds(30));
  EXPECT_TRUE(waitForCredits(100)) << "credits go on through the two left";
  servers[1]->start();
  const double killedBack = lb.untilAllUp(kBackInService);
  EXPECT_TRUE(sawDown) << "haproxy took the killed process out";
  EXPECT_GE(killedBack, 0) << "the restarted process is not back in service";

  // The database restarted under them.
  ASSERT_TRUE(db.stop());
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const auto dbDown = lb.states();
  ASSERT_TRUE(db.start());
  const double dbBack = lb.untilAllUp(kBackInService);
  EXPECT_GE(dbBack, 0) << "a process is not back in service after the database restart";
  EXPECT_TRUE(waitForCredits(100));
  stop = true;
  clients.clear();

  long acknowledged = 0, stored = 0, rows = 0, resent = 0;
  HttpClient operatorClient(servers[0]->consolePort());
  for (auto& p : players) {
    auto b =
        operatorClient.post("/admin/v1/balances", {{"player_id", p->player.id}}, kTestAdminToken);
    ASSERT_EQ(b.status, 200) << b.body;
    auto l = operatorClient.post("/admin/v1/ledger", {{"player_id", p->player.id}, {"limit", 1000}},
                                 kTestAdminToken);
    long adds = 0;
    for (const auto& row : l.json["ledger"]) adds += row["reason"] == "add";
    // Pages of 1000: the rest.
    while (l.json["ledger"].size() == 1000) {
      l = operatorClient.post(
          "/admin/v1/ledger",
          {{"player_id", p->player.id}, {"after", l.json["ledger"].back()["id"]}, {"limit", 1000}},
          kTestAdminToken);
      for (const auto& row : l.json["ledger"]) adds += row["reason"] == "add";
    }
    const long balance = b.json["currencies"]["CO"].get<long>();
    EXPECT_EQ(balance, p->acknowledged.load()) << p->player.id;
    EXPECT_EQ(adds, p->acknowledged.load()) << p->player.id;
    acknowledged += p->acknowledged;
    stored += balance;
    rows += adds;
    resent += p->resent;
  }
  std::string down;
  for (const auto& s : dbDown) down += s + " ";
  std::cout << "haproxy deployment: " << acknowledged << " credits acknowledged, " << stored
            << " stored in the balances, " << rows << " add rows in the ledger (" << resent
            << " sends repeated under the same key)\n"
            << "SIGKILLed process back in service " << killedBack
            << " s after its restart; every process back " << dbBack
            << " s after PostgreSQL started (haproxy saw: " << down << "while it was down); bound "
            << kBackInService.count() << " s\n";

  // An operator through haproxy's console front: each call may land on another process.
  ASSERT_GE(lb.untilAllUp(kBackInService, "console"), 0) << "a console listener is not in service";
  EXPECT_EQ(HttpClient(lb.port()).get("/admin/session").status, 404)
      << "the game's front reaches no console";
  ConsoleClient console(lb.consolePort(), kTestAdminToken);
  ASSERT_TRUE(console.ok());
  const Player& p = players[0]->player;
  ASSERT_EQ(
      console.post("/admin/v1/grant", {{"player_id", p.id}, {"code", "CO"}, {"balance", 9000}})
          .status,
      200);
  const auto form = [&](const std::string& amount) {
    return client.request("POST", "/PaypalPayout.php",
                          "PlayfabIdValue=" + p.id + "&DollarAmountValue=" + amount, p.token,
                          "application/x-www-form-urlencoded");
  };
  ASSERT_EQ(outcome(client.post(
                "/v1/purchase",
                {{"item_id", "1 USD For Tier 4 Countries"}, {"price", 4500}, {"currency", "CO"}},
                p.token)),
            "200");
  ASSERT_EQ(outcome(form("5")), "409 PayoutDoesNotMatchPurchase");
  auto sent = form("1");
  ASSERT_EQ(outcome(sent), "200");
  const auto payout = sent.json["payout_id"].get<std::int64_t>();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(console.signedIn()) << "on whichever process";
  EXPECT_EQ(console.post("/admin/v1/payouts/approve", {{"id", payout}}).status, 200);
  EXPECT_EQ(console.post("/admin/v1/players/ban", {{"player_id", p.id}, {"banned", true}}).status,
            200);
  EXPECT_EQ(console.post("/admin/v1/players/ban", {{"player_id", p.id}, {"banned", false}}).status,
            200);
  auto trail = console.get("/admin/v1/audit?player_id=" + p.id);
  ASSERT_EQ(trail.status, 200);
  std::vector<std::string> actions;
  for (const auto& e : trail.json["audit"]) actions.push_back(e["action"]);
  EXPECT_EQ(actions, (std::vector<std::string>{"unban", "ban", "approve", "set_balance"}))
      << trail.body;
  for (const auto& e : trail.json["audit"]) EXPECT_EQ(e["by_kind"], "console");
  std::cout << "audit through haproxy: " << trail.json["audit"].dump() << "\n";
}

}  // namespace
}  // namespace hilo::server::test
