// What the soak's clients sent and saw, per player: every change with how often it may be in
// the ledger, the purchases and payouts answered, and (for a player one client owns) the
// balances that client can be sure of.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace hilo::server::test::soak {

// How often a call may have changed the store, from what its client saw.
enum class Fate {
  Once,        // answered 200, or re-sent with its key until answered 200
  Never,       // answered with a refusal or ServiceUnavailable
  AtMostOnce,  // the answer was lost and the call not re-sent
};

// An add or subtract. A subtract's delta is unique among the calls of one (player, code), so
// the ledger row it wrote can be told from every other; credits share the few amounts the
// earning rules allow, so their rows are counted per amount.
struct Change {
  std::string code;
  std::int64_t delta = 0;
  Fate fate = Fate::AtMostOnce;
  int generation = 0;  // the server run it was sent to
};

struct PurchaseCall {
  std::string purchaseId;  // empty unless answered 200
  std::int32_t price = 0;
  Fate fate = Fate::AtMostOnce;
  int generation = 0;
};

struct PayoutCall {
  std::int64_t payoutId = 0;
  std::string purchaseId;
};

struct PlayerBook {
  std::string device;
  bool owned = false;  // only one client calls for it: its balances are followed exactly

  std::mutex mutex;  // guards everything below
  std::string id;    // empty until a login was answered
  std::string token;
  std::map<std::string, std::int64_t> calls;  // changes sent per code
  std::vector<Change> changes;
  std::vector<PurchaseCall> purchases;
  std::vector<PayoutCall> payouts;
  int unresolvedPayouts = 0;  // keyed payouts never answered (the server did not come back)
  // Owned players: the sum of every change known to have happened, and the deltas that may
  // or may not have.
  std::map<std::string, std::int64_t> known;
  std::map<std::string, std::vector<std::int64_t>> uncertain;

  // The next call's unique delta magnitude for `code`.
  std::int64_t nextCall(const std::string& code) { return ++calls[code]; }
  // Whether `seen` can be the balance of `code` now: the known sum plus some of the uncertain
  // deltas. True when there are too many to tell, or for a shared player.
  bool plausible(const std::string& code, std::int64_t seen) const;
  // A lost change of an owned player: it may have happened.
  void mayHave(const std::string& code, std::int64_t delta);
  // An answered change of an owned player.
  void happened(const std::string& code, std::int64_t delta) {
    if (owned) known[code] += delta;
  }
  // A lost change sent again is now known to have happened (or not). Purchases of one price
  // share a delta; any one of them stands for the others.
  void settle(const std::string& code, std::int64_t delta, bool happened);
};

// How a server run ended, indexed by generation.
enum class Ending { Running, Killed, Terminated };

}  // namespace hilo::server::test::soak
