/*
 * Drives random player traffic at a server that is stopped and restarted underneath it, and
 * records what each answer proves. A step sends its call to the run that is up and books the
 * result as happened, refused or unknown. Lost keyed calls and lost creating logins wait in a
 * queue and go out again before new work, keyed ones under their first key. Balances in the
 * answers are compared with the book, and a mismatch becomes a fault line. No book mutex is held
 * while a request is in flight, since other clients may need a shared player's book.
 */
#include "tests/server/support/soak_client.h"

#include <algorithm>
#include <array>
#include <thread>

namespace hilo::server::test::soak {

namespace {

using nlohmann::json;

struct Item {
  const char* id;
  std::int32_t price;
};
// Shared players buy any of these; they send no payout forms.
constexpr std::array<Item, 3> kItems = {{{"1 USD For Tier 1 Countries", 2000},
                                         {"1 USD For Tier 2 Countries", 2500},
                                         {"3 USD For Tier 1 Countries", 5500}}};
// Soak players never decide their tier (CT 0), so the tier-4 item is the one a payout form of
// one dollar (or fifty rupees) takes: owned players buy only it, so every form they send matches
// their oldest unpaid purchase.
constexpr Item kPayoutItem = {"1 USD For Tier 4 Countries", 4500};
// The order matters: step takes index 0 for most changes and splits the rest between 1 and 2.
constexpr std::array<const char*, 3> kCodes = {"CO", "ST", "CP"};
// Credits carry amounts the game sends (a won round, a video offer, the hourly and the daily
// claim; a stamina video; a clicky point), as fast as the calls go: far past the rate a player
// earns, so that each player's bucket is soon empty and most credits are refused.
constexpr std::array<std::int64_t, 4> kCoinCredits = {1, 5, 10, 30};
constexpr std::int64_t kLeastHearts = 5;
constexpr std::int64_t kMostHearts = 15;
// Must match the server's message exactly, or refusals at the ceiling would be reported as
// unexpected answers.
const std::string kPastCeiling = "the credit is past what the game could have earned";

bool pastCeiling(const Reply& r) {
  return r.status == 403 && r.error() == "CreditRefused" &&
         r.json.value("message", "") == kPastCeiling;
}

// The amount is a positive magnitude; whether it adds or subtracts is told by the request's
// target.
std::string changeBody(const std::string& code, std::int64_t amount) {
  return json{{"code", code}, {"amount", amount}}.dump();
}

std::string purchaseBody(const std::string& item, std::int32_t price) {
  return json{{"item_id", item}, {"price", price}, {"currency", "CO"}}.dump();
}

// The body is already form-encoded, with %40 for the @ sign, and playerId goes in as it is.
std::string payoutForm(const std::string& playerId, const std::string& provider) {
  return "PlayfabIdValue=" + playerId + "&email=soak%40example.com" +
         (provider == "paypal" ? "&DollarAmountValue=1" : "&RupeesAmountValue=50");
}

const char* payoutTarget(const std::string& provider) {
  return provider == "paypal" ? "/PaypalPayout.php" : "/PaytmPayout.php";
}

}  // namespace

Runs::Runs(unsigned short firstPort, int server, int servers)
    : server_(server), servers_(servers), port_(firstPort) {}

// Blocks until a run is up or broken() was called, and gives nullopt only when no run is up. The
// result is a snapshot: the server can go down right after, which the caller then sees as a lost
// answer.
std::optional<Runs::Up> Runs::awaitUp() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return up_ || broken_; });
  if (!up_) return std::nullopt;
  return Up{current(), port_};
}

bool Runs::isUp(int generation) {
  std::lock_guard lock(mutex_);
  return up_ && generation == current();
}

// Needs an earlier up(), since it writes the last entry of endings_. Nobody is notified, because
// waiters wait only for up or broken.
void Runs::down(Ending how) {
  std::lock_guard lock(mutex_);
  up_ = false;
  endings_.back() = how;
}

// Starts a new generation. Flag, port and ending slot change under one lock, so awaitUp cannot
// pair a new generation with an old port.
void Runs::up(unsigned short port) {
  {
    std::lock_guard lock(mutex_);
    up_ = true;
    port_ = port;
    endings_.push_back(Ending::Running);
  }
  changed_.notify_all();
}

// Nothing here takes this back. It frees clients blocked in awaitUp, whose calls then go unsent.
void Runs::broken() {
  {
    std::lock_guard lock(mutex_);
    broken_ = true;
  }
  changed_.notify_all();
}

std::vector<Ending> Runs::endings() {
  std::lock_guard lock(mutex_);
  return endings_;
}

// Merges one client's totals in a single step. Clients count in their own members and call this at
// the end of run, so counting needs no lock.
void Tally::add(const std::map<std::string, std::int64_t>& calls, std::int64_t answered,
                std::int64_t lost, std::int64_t resent, std::int64_t repeated,
                std::int64_t credited, std::int64_t refused) {
  std::lock_guard lock(mutex);
  report.credited += credited;
  report.refused += refused;
  for (const auto& [kind, n] : calls) report.calls[kind] += n;
  report.answered += answered;
  report.lost += lost;
  report.resent += resent;
  report.repeated += repeated;
}

void Tally::fault(std::string line) {
  std::lock_guard lock(mutex);
  report.faults.push_back(std::move(line));
}

// The index in the seed gives each client its own random sequence: seed 1 and index 3 start from
// 7922.
Client::Client(int index, Runs& runs, Tally& tally, std::vector<PlayerBook*> shared,
               std::vector<std::unique_ptr<PlayerBook>> own, const SoakOptions& options)
    : index_(index),
      runs_(runs),
      tally_(tally),
      shared_(std::move(shared)),
      own_(std::move(own)),
      options_(options),
      rng_(options.seed * 7919 + static_cast<std::uint64_t>(index)) {
  // These raw pointers stay valid when own_ grows, because the vector moves the unique_ptrs and
  // not the books.
  for (const auto& b : own_) active_.push_back(b.get());
}

void Client::run(std::chrono::steady_clock::time_point until) {
  while (std::chrono::steady_clock::now() < until) step();
  // A server that keeps answering ServiceUnavailable must not hold the run forever.
  const auto giveUp = until + std::chrono::seconds(30);
  // Draining the queue settles changes whose fate is still open, so the balance reads that follow
  // are judged against fewer uncertain deltas. The entry is popped first because resend puts it at
  // the back again if it is still unanswered.
  while (!pending_.empty() && std::chrono::steady_clock::now() < giveUp) {
    Pending p = pending_.front();
    pending_.pop_front();
    resend(p);
  }
  for (const auto& b : own_) readBalances(*b);
  tally_.add(calls_, answered_, lost_, resent_, repeated_, credited_, refused_);
}

// Sends one request to the run that is up, waiting for one if needed. An empty Sent means that no
// run will come; callers know it by a generation below 0 and treat the call as never made.
Client::Sent Client::send(const std::string& kind, const std::string& target,
                          const std::string& body, const std::string& token, const std::string& key,
                          const std::string& contentType) {
  const auto up = runs_.awaitUp();
  if (!up) return {};
  // A connection belongs to one run: after a restart the port may differ and the old connection is
  // dead.
  if (!http_ || generation_ != up->generation) {
    http_ = std::make_unique<HttpClient>(up->port, false);  // never re-sent on its own
    generation_ = up->generation;
  }
  ++calls_[kind];
  Sent sent{http_->request("POST", target, body, token, contentType, key), generation_};
  if (sent.answered()) {
    ++answered_;
    return sent;
  }
  // A lost answer is a fault only if its run is still marked up after 20 waits of 50 ms, one
  // second in all. The HTTP client is dropped, so the next call starts on a new connection.
  ++lost_;
  http_.reset();
  // Every stop marks its run down before the signal; a run still up lost a call by itself.
  for (int i = 0; i < 20 && runs_.isUp(sent.generation); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (runs_.isUp(sent.generation))
    tally_.fault(kind + " lost its answer while the server ran (run " +
                 std::to_string(sent.generation) + ")");
  return sent;
}

// Gives a shared player in about one pick of five, unless ownOnly is set. active_ must not be
// empty, or size() - 1 would wrap around; step creates a player first in that case.
PlayerBook& Client::pickPlayer(bool ownOnly) {
  if (!ownOnly && !shared_.empty() && chance(0.2))
    return *shared_[std::uniform_int_distribution<std::size_t>(0, shared_.size() - 1)(rng_)];
  return *active_[std::uniform_int_distribution<std::size_t>(0, active_.size() - 1)(rng_)];
}

void Client::step() {
  // When no run will come, awaitUp is empty and the entry stays queued instead of being popped for
  // nothing.
  if (!pending_.empty() && runs_.awaitUp()) {
    Pending p = pending_.front();
    pending_.pop_front();
    return resend(p);
  }
  if (active_.empty()) return newPlayer();
  // Out of 100 rolls, 10 read balances, 5 ask for a payout, 8 buy, 42 add (28 to 69) and 30
  // subtract. The first 5 are new players and logins; once the client has created its share of
  // players, all 5 are logins.
  const int roll = std::uniform_int_distribution<int>(0, 99)(rng_);
  if (roll < 2 && created_ < options_.playersPerClient) return newPlayer();
  if (roll < 5) return login(pickPlayer(true), false);
  if (roll < 15) return readBalances(pickPlayer(true));
  if (roll < 20) return payout(pickPlayer(true));
  if (roll < 28) return purchase(pickPlayer(false), chance(0.6));
  const bool add = roll < 70;
  const char* code =
      kCodes[chance(0.7) ? 0 : std::uniform_int_distribution<std::size_t>(1, 2)(rng_)];
  change(pickPlayer(false), add, code, chance(0.4));
}

// The amount is above zero for each code, which resend relies on when it tells adds from subtracts
// by the delta's sign.
std::int64_t Client::creditAmount(const std::string& code) {
  if (code == "CO")
    return kCoinCredits[std::uniform_int_distribution<std::size_t>(0,
                                                                   kCoinCredits.size() - 1)(rng_)];
  if (code == "ST")
    return std::uniform_int_distribution<std::int64_t>(kLeastHearts, kMostHearts)(rng_);
  return 1;
}

// Unique across clients through the index and within a client through the counter, as in
// soak-1-2-3 for seed 1, client 2, key 3. A call sent again must reuse its old key and not ask for
// a new one.
std::string Client::newKey() {
  return "soak-" + std::to_string(options_.seed) + "-" + std::to_string(index_) + "-" +
         std::to_string(++keys_);
}

void Client::unexpected(const std::string& what, const Reply& r) {
  tally_.fault(what + " answered " + std::to_string(r.status) + " " + r.body.substr(0, 200));
}

// Turns an answer into the entry's fate and the book's sums; the caller holds b.mutex. A lost call
// keeps its AtMostOnce fate and its delta becomes uncertain. It is queued only if it has a key,
// because sending an unkeyed change again could apply it twice.
Client::Answer Client::fateOf(PlayerBook& b, Fate& fate, int& generation, const Sent& sent,
                              const std::string& code, std::int64_t delta, Pending resend) {
  generation = sent.generation;
  if (sent.generation < 0) {
    fate = Fate::Never;
    return Answer::NotSent;
  }
  if (!sent.answered()) {
    b.mayHave(code, delta);
    if (!resend.key.empty()) pending_.push_back(std::move(resend));
    return Answer::Lost;
  }
  if (sent.reply.status != 200) {
    fate = Fate::Never;
    return Answer::Refused;
  }
  fate = Fate::Once;
  b.happened(code, delta);
  return Answer::Done;
}

void Client::change(PlayerBook& b, bool add, const std::string& code, bool keyed) {
  std::string token;
  std::int64_t delta = 0;
  std::size_t index = 0;
  {
    std::lock_guard lock(b.mutex);
    // Subtracts are told apart by their magnitude; credits share the few amounts the rules
    // allow.
    delta = add ? creditAmount(code) : -b.nextCall(code);
    // The entry is found again by index, not by reference: the mutex is released during the send,
    // and another client's push_back on a shared player can move the vector's elements.
    index = b.changes.size();
    b.changes.push_back({code, delta, Fate::AtMostOnce, 0});
    token = b.token;
  }
  const std::string kind = add ? "add" : "subtract";
  const std::string target = add ? "/v1/currency/add" : "/v1/currency/subtract";
  const std::string body = changeBody(code, add ? delta : -delta);
  const std::string key = keyed ? newKey() : "";
  Sent sent = send(kind, target, body, token, key);
  // The lambda ends the lock's scope before maybeRepeat, which sends another request.
  const bool answered = [&] {
    std::lock_guard lock(b.mutex);
    auto& c = b.changes[index];
    const Reply& r = sent.reply;
    const Answer a = fateOf(b, c.fate, c.generation, sent, code, delta,
                            {Pending::Change, &b, key, index, code, delta, "", ""});
    // Two refusals are expected: a credit past the ceiling, and ServiceUnavailable.
    if (a == Answer::Refused && !(add && pastCeiling(r)) && r.error() != "ServiceUnavailable")
      unexpected(kind + " " + code, r);
    if (add && a == Answer::Refused) refused_ += pastCeiling(r);
    if (a != Answer::Done) return false;
    credited_ += add;
    // fateOf has already booked this delta, so the balance must fit the sums with it included.
    const auto balance = r.json.value("balance", std::int64_t{0});
    if (r.json.value("code", "") != code || !b.plausible(code, balance))
      tally_.fault(b.id + " " + kind + " " + std::to_string(delta) + " answered " + r.body +
                   ", not a balance its calls add up to");
    return true;
  }();
  if (answered && keyed) maybeRepeat(kind, target, body, token, key, sent.reply);
}

void Client::purchase(PlayerBook& b, bool keyed) {
  const Item item =
      b.owned ? kPayoutItem
              : kItems[std::uniform_int_distribution<std::size_t>(0, kItems.size() - 1)(rng_)];
  std::string token;
  std::size_t index = 0;
  bool surelyAffordable = false;
  {
    std::lock_guard lock(b.mutex);
    index = b.purchases.size();
    b.purchases.push_back({"", item.price, Fate::AtMostOnce, 0});
    token = b.token;
    // Decided before the send, and it holds until the answer because only this client changes an
    // owned player. With 5000 known and nothing uncertain, refusing a price of 4500 is a fault;
    // with a lost -800 still open it is not, as only 4200 may be left.
    surelyAffordable = b.owned && b.uncertain["CO"].empty() && b.known["CO"] >= item.price;
  }
  const std::string body = purchaseBody(item.id, item.price);
  const std::string key = keyed ? newKey() : "";
  Sent sent = send("purchase", "/v1/purchase", body, token, key);
  const bool answered = [&] {
    std::lock_guard lock(b.mutex);
    auto& p = b.purchases[index];
    const Reply& r = sent.reply;
    // The queued entry carries delta 0, because resend takes the price from the book's purchase at
    // this index.
    const Answer a = fateOf(b, p.fate, p.generation, sent, "CO", -item.price,
                            {Pending::Purchase, &b, key, index, "CO", 0, item.id, ""});
    if (a == Answer::Refused) {
      if (r.error() == "InsufficientFunds" && surelyAffordable)
        tally_.fault(b.id + " refused a purchase of " + std::to_string(item.price) + " holding " +
                     std::to_string(b.known["CO"]));
      else if (r.error() != "InsufficientFunds" && r.error() != "ServiceUnavailable")
        unexpected("purchase", r);
    }
    if (a != Answer::Done) return false;
    p.purchaseId = r.json.value("purchase_id", "");
    if (!b.plausible("CO", r.json.value("balance", std::int64_t{0})))
      tally_.fault(b.id + " purchase answered " + r.body + ", not a balance its calls add up to");
    return true;
  }();
  if (answered && keyed) maybeRepeat("purchase", "/v1/purchase", body, token, key, sent.reply);
}

void Client::payout(PlayerBook& b) {
  const std::string provider = chance(0.5) ? "paypal" : "paytm";
  std::string token;
  std::string id;
  {
    std::lock_guard lock(b.mutex);
    token = b.token;
    id = b.id;
    // Raised before the send and lowered once the outcome is known. A lost payout keeps it raised
    // until resend gets an answer, since it may have used up a purchase.
    ++b.unresolvedPayouts;
  }
  const std::string key = newKey();
  const std::string form = payoutForm(id, provider);
  Sent sent =
      send("payout", payoutTarget(provider), form, token, key, "application/x-www-form-urlencoded");
  const Reply& r = sent.reply;
  {
    std::lock_guard lock(b.mutex);
    if (sent.generation >= 0 && !sent.answered()) {
      pending_.push_back({Pending::Payout, &b, key, 0, "", 0, "", provider});
      return;
    }
    --b.unresolvedPayouts;
    if (sent.generation < 0) return;
    if (r.status == 200) {
      b.payouts.push_back(
          {r.json.value("payout_id", std::int64_t{0}), r.json.value("purchase_id", "")});
    } else if (r.error() == "NoPurchaseToPayOut") {
      std::int64_t bought = 0;
      // Only purchases known to have happened count, which makes unpaid a lower bound. With 3
      // bought, 1 payout answered and 1 unresolved, at least 1 is unpaid and the refusal is a
      // fault. This call's own count was already taken off above.
      for (const auto& p : b.purchases) bought += p.fate == Fate::Once;
      const auto unpaid =
          bought - static_cast<std::int64_t>(b.payouts.size()) - b.unresolvedPayouts;
      if (unpaid > 0)
        tally_.fault(b.id + " refused a payout with " + std::to_string(unpaid) +
                     " unpaid purchases");
      return;
    } else {
      if (r.error() != "ServiceUnavailable") unexpected("payout", r);
      return;
    }
  }
  maybeRepeat("payout", payoutTarget(provider), form, token, key, r,
              "application/x-www-form-urlencoded");
}

void Client::readBalances(PlayerBook& b) {
  std::string token;
  {
    std::lock_guard lock(b.mutex);
    token = b.token;
  }
  // An empty token marks a player that never got a session or is not followed, so nothing is sent.
  if (token.empty()) return;
  Sent sent = send("inventory", "/v1/inventory", "{}", token);
  if (sent.reply.status != 200) {
    if (sent.answered() && sent.reply.error() != "ServiceUnavailable")
      unexpected("inventory", sent.reply);
    return;
  }
  std::lock_guard lock(b.mutex);
  // Shared players are read for the load only; other clients may have changed their balances
  // meanwhile.
  if (!b.owned) return;
  for (const auto& [code, value] : sent.reply.json["currencies"].items())
    if (!b.plausible(code, value.get<std::int64_t>()))
      tally_.fault(b.id + " reads " + code + " " + value.dump() + "; its calls add up to " +
                   std::to_string(b.known[code]) + " with " +
                   std::to_string(b.uncertain[code].size()) + " lost");
}

void Client::login(PlayerBook& b, bool create) {
  std::string device;
  {
    std::lock_guard lock(b.mutex);
    device = b.device;
  }
  const std::string body =
      json{{"title", "HILO"}, {"device_id", device}, {"create", create}}.dump();
  Sent sent = send("login", "/v1/login/device", body, "");
  if (sent.generation < 0) return;
  if (!sent.answered()) {
    // Only a creating login is retried. When a plain one is lost, the book still has its earlier
    // session to go on with.
    if (create) pending_.push_back({Pending::Login, &b, "", 0, "", 0, "", ""});
    return;
  }
  const Reply& r = sent.reply;
  if (r.status != 200) {
    if (r.error() != "ServiceUnavailable") return unexpected("login of " + device, r);
    if (create) pending_.push_back({Pending::Login, &b, "", 0, "", 0, "", ""});
    return;
  }
  const std::string id = r.json.value("player_id", "");
  bool fresh = false;
  {
    std::lock_guard lock(b.mutex);
    if (!b.id.empty() && b.id != id)
      tally_.fault("device " + device + " was " + b.id + ", logs in as " + id);
    // Must be read before the id is stored, since an empty id is what marks the first answered
    // login.
    fresh = b.id.empty();
    b.id = id;
    b.token = r.json.value("session", "");
  }
  // A later login must not go on from here: it would overwrite the known sums while lost deltas
  // may still be open.
  if (!fresh || !b.owned) return;
  // A new player's opening balances are what it starts from.
  Sent opening = send("inventory", "/v1/inventory", "{}", b.token);
  std::lock_guard lock(b.mutex);
  // Without opening sums no later balance could be judged. The emptied token also makes adopt pass
  // this player over.
  if (opening.reply.status != 200) {
    // Not followed: no calls for it.
    b.token.clear();
    b.owned = false;
    return;
  }
  // Plain assignment is enough for a player from newPlayer, which gets no changes until adopt.
  // Codes missing from the answer count as 0 in plausible.
  for (const auto& [code, value] : opening.reply.json["currencies"].items())
    b.known[code] = value.get<std::int64_t>();
}

void Client::newPlayer() {
  // Counts the attempt, so a login that fails also uses up one of the client's players.
  ++created_;
  auto b = std::make_unique<PlayerBook>();
  b->device = "soak-" + std::to_string(options_.seed) + "-c" + std::to_string(index_) + "-new" +
              std::to_string(created_);
  b->owned = true;
  PlayerBook& book = *b;
  // Stored before the login, because a lost login queues a raw pointer to this book and it must
  // outlive this method.
  own_.push_back(std::move(b));
  login(book, true);
  adopt(book);
}

// Makes a player available to pickPlayer once it has a session. The search keeps a player from
// being listed twice, which would raise its share of the calls.
void Client::adopt(PlayerBook& b) {
  std::lock_guard lock(b.mutex);
  if (!b.token.empty() && std::find(active_.begin(), active_.end(), &b) == active_.end())
    active_.push_back(&b);
}

// Handles an entry already taken off the queue: it goes to the back again, or its open outcome is
// settled in the book. If no run will come, the entry is dropped and its fate stays as it was.
void Client::resend(Pending& p) {
  ++resent_;
  PlayerBook& b = *p.book;
  std::string token;
  {
    std::lock_guard lock(b.mutex);
    token = b.token;
  }
  if (p.kind == Pending::Login) {
    // login queues a new entry itself if it is lost again, and adopt does nothing until there is a
    // token.
    login(b, true);
    return adopt(b);
  }
  std::string kind, target, body, contentType = "application/json";
  if (p.kind == Pending::Change) {
    kind = p.delta > 0 ? "add" : "subtract";
    target = p.delta > 0 ? "/v1/currency/add" : "/v1/currency/subtract";
    body = changeBody(p.code, p.delta > 0 ? p.delta : -p.delta);
  } else if (p.kind == Pending::Purchase) {
    kind = "purchase";
    target = "/v1/purchase";
    // This lock ends with the branch, so it is free again before the send.
    std::lock_guard lock(b.mutex);
    body = purchaseBody(p.item, b.purchases[p.index].price);
  } else {
    kind = "payout";
    target = payoutTarget(p.provider);
    body = payoutForm(b.id, p.provider);
    contentType = "application/x-www-form-urlencoded";
  }
  Sent sent = send(kind, target, body, token, p.key, contentType);
  const Reply& r = sent.reply;
  // ServiceUnavailable says nothing about the first sending, which may have landed, so here it
  // leads to another try and not to Fate::Never.
  const bool retry =
      sent.generation >= 0 && (!sent.answered() || r.error() == "ServiceUnavailable");
  if (retry) {
    pending_.push_back(p);
    return;
  }
  if (sent.generation < 0) return;  // left as it was: at most once
  const bool ok = r.status == 200;
  const bool pastCeilingNow = p.kind == Pending::Change && p.delta > 0 && pastCeiling(r);
  if (!ok && r.error() != "InsufficientFunds" && r.error() != "NoPurchaseToPayOut" &&
      !pastCeilingNow)
    unexpected(kind + " sent again", r);
  // The lost first sending was counted neither as credited nor as refused, so counting it here
  // does not count it twice.
  if (p.kind == Pending::Change && p.delta > 0) {
    credited_ += ok;
    refused_ += pastCeilingNow;
  }
  std::lock_guard lock(b.mutex);
  if (p.kind == Pending::Change) {
    b.changes[p.index].fate = ok ? Fate::Once : Fate::Never;
    // Moves the delta out of the uncertain list. With 40 known and a lost 10 now answered 200,
    // known becomes 50; on a refusal it stays 40.
    b.settle(p.code, p.delta, ok);
  } else if (p.kind == Pending::Purchase) {
    auto& bought = b.purchases[p.index];
    bought.fate = ok ? Fate::Once : Fate::Never;
    if (ok) bought.purchaseId = r.json.value("purchase_id", "");
    // The same negative price that fateOf noted as uncertain, so settle finds it.
    b.settle("CO", -bought.price, ok);
  } else {
    // Ends the count that payout left raised when its answer was lost.
    --b.unresolvedPayouts;
    if (ok)
      b.payouts.push_back(
          {r.json.value("payout_id", std::int64_t{0}), r.json.value("purchase_id", "")});
  }
}

// Sends about one in twenty answered keyed calls again and expects the same status and JSON. The
// JSON values are compared, not the text, so member order does not matter. A lost repeat is not
// queued, because the first answer is already booked.
void Client::maybeRepeat(const std::string& kind, const std::string& target,
                         const std::string& body, const std::string& token, const std::string& key,
                         const Reply& first, const std::string& contentType) {
  if (!chance(0.05)) return;
  ++repeated_;
  Sent again = send(kind + " repeated", target, body, token, key, contentType);
  if (again.answered() && again.reply.error() != "ServiceUnavailable" &&
      (again.reply.status != first.status || again.reply.json != first.json))
    tally_.fault(kind + " with key " + key + " answered " + first.body + ", then " +
                 again.reply.body);
}

}  // namespace hilo::server::test::soak
