// One of the soak's clients: a thread of mixed calls for its own players and the shared ones,
// following the server from run to run.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/server/support/http_client.h"
#include "tests/server/support/soak.h"
#include "tests/server/support/soak_book.h"

namespace hilo::server::test::soak {

// One server's runs as the clients see them: whether one is up, on which port, and how each
// ended. A run is marked down before its signal is sent, so a call that loses its answer
// always finds its run marked. With several servers, server s of n numbers its runs s, s + n,
// s + 2n, ...: a generation names one run of one server.
class Runs {
 public:
  struct Up {
    int generation;
    unsigned short port;
  };
  explicit Runs(unsigned short firstPort, int server = 0, int servers = 1);
  // Waits for a run to be up; nullopt when none will come.
  std::optional<Up> awaitUp();
  bool isUp(int generation);
  void down(Ending how);
  void up(unsigned short port);
  void broken();  // the server did not come back
  int server() const { return server_; }
  // By this server's own count of runs: generation / servers.
  std::vector<Ending> endings();

 private:
  int current() const { return (static_cast<int>(endings_.size()) - 1) * servers_ + server_; }

  int server_;
  int servers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool up_ = true;
  bool broken_ = false;
  unsigned short port_;
  std::vector<Ending> endings_ = {Ending::Running};
};

// Counters and faults every client adds to.
struct Tally {
  std::mutex mutex;
  SoakReport report;
  void add(const std::map<std::string, std::int64_t>& calls, std::int64_t answered,
           std::int64_t lost, std::int64_t resent, std::int64_t repeated, std::int64_t credited,
           std::int64_t refused);
  void fault(std::string line);
};

class Client {
 public:
  Client(int index, Runs& runs, Tally& tally, std::vector<PlayerBook*> shared,
         std::vector<std::unique_ptr<PlayerBook>> own, const SoakOptions& options);
  // Mixed calls until `until`, then every lost keyed call and login again until answered,
  // then one balance read of each own player.
  void run(std::chrono::steady_clock::time_point until);
  // The client's own players, for the checks at the end.
  std::vector<std::unique_ptr<PlayerBook>> takePlayers() { return std::move(own_); }

 private:
  struct Sent {
    Reply reply;
    int generation = -1;  // -1: nothing sent (no server)
    bool answered() const { return reply.status != 0; }
  };
  // A call whose answer was lost, to be sent again with its key (logins need none).
  struct Pending {
    enum Kind { Change, Purchase, Payout, Login } kind;
    PlayerBook* book;
    std::string key;
    std::size_t index = 0;  // into the book's changes or purchases
    std::string code;
    std::int64_t delta = 0;
    std::string item;
    std::string provider;
  };

  enum class Answer { NotSent, Lost, Refused, Done };
  // Under the book's lock: the fate a change or purchase (`delta` to `code`) has by its
  // answer; a lost one with a key joins pending_ as `resend`.
  Answer fateOf(PlayerBook& b, Fate& fate, int& generation, const Sent& sent,
                const std::string& code, std::int64_t delta, Pending resend);
  Sent send(const std::string& kind, const std::string& target, const std::string& body,
            const std::string& token, const std::string& key = "",
            const std::string& contentType = "application/json");
  void step();
  void change(PlayerBook& b, bool add, const std::string& code, bool keyed);
  void purchase(PlayerBook& b, bool keyed);
  void payout(PlayerBook& b);
  void readBalances(PlayerBook& b);
  void login(PlayerBook& b, bool create);
  void newPlayer();
  void adopt(PlayerBook& b);  // its calls start once it is logged in and followed
  void resend(Pending& p);
  // An answered keyed call sent again now and then: the same answer, no second change.
  void maybeRepeat(const std::string& kind, const std::string& target, const std::string& body,
                   const std::string& token, const std::string& key, const Reply& first,
                   const std::string& contentType = "application/json");
  void unexpected(const std::string& what, const Reply& r);
  std::string newKey();
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
  PlayerBook& pickPlayer(bool ownOnly);
  std::int64_t creditAmount(const std::string& code);

  int index_;
  Runs& runs_;
  Tally& tally_;
  std::vector<PlayerBook*> shared_;
  std::vector<std::unique_ptr<PlayerBook>> own_;
  std::vector<PlayerBook*> active_;  // own players logged in
  const SoakOptions& options_;
  std::mt19937_64 rng_;
  std::unique_ptr<HttpClient> http_;
  int generation_ = -1;
  std::deque<Pending> pending_;
  std::uint64_t keys_ = 0;
  int created_ = 0;
  std::map<std::string, std::int64_t> calls_;
  std::int64_t answered_ = 0;
  std::int64_t lost_ = 0;
  std::int64_t resent_ = 0;
  std::int64_t repeated_ = 0;
  std::int64_t credited_ = 0;
  std::int64_t refused_ = 0;
};

}  // namespace hilo::server::test::soak
