/*
 * Judges which balances a player can show, from one certain sum per code and the lost deltas that
 * may or may not have landed. Its methods take no lock, so callers hold the book's mutex.
 */
#include "tests/server/support/soak_book.h"

#include <algorithm>
#include <set>

namespace hilo::server::test::soak {

bool PlayerBook::plausible(const std::string& code, std::int64_t seen) const {
  if (!owned) return true;  // other clients' calls race with this one's
  const auto k = known.find(code);
  const std::int64_t base = k == known.end() ? 0 : k->second;
  const auto u = uncertain.find(code);
  if (u == uncertain.end() || u->second.empty()) return seen == base;
  // Known 10 with lost -3 and 5 gives 10, 7, 15 and 12. Each delta can double the set, hence the
  // cap.
  std::set<std::int64_t> sums = {base};
  for (const std::int64_t d : u->second) {
    std::set<std::int64_t> more = sums;
    for (const std::int64_t s : sums) more.insert(s + d);
    sums = std::move(more);
    if (sums.size() > 65536) return true;
  }
  return sums.contains(seen);
}

void PlayerBook::mayHave(const std::string& code, std::int64_t delta) {
  if (owned) uncertain[code].push_back(delta);
}

void PlayerBook::settle(const std::string& code, std::int64_t delta, bool happened) {
  if (!owned) return;
  auto& u = uncertain[code];
  const auto at = std::find(u.begin(), u.end(), delta);
  if (at != u.end()) u.erase(at);
  if (happened) known[code] += delta;
}

}  // namespace hilo::server::test::soak
