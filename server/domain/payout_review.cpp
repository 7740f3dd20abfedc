/*
 * Builds a player's review summary by reading the whole ledger and all signals page by page, then
 * comparing CO earned with the title's rule. A failed read returns its error instead of a partial
 * summary.
 */
#include "server/domain/payout_review.h"

#include <algorithm>

namespace hilo::server {

namespace {

constexpr std::int64_t kPageRows = 1000;

}  // namespace

Result<ReviewSummary> PayoutReview::summarize(const AccountRecord& account, const Title& title) {
  ReviewSummary s;
  s.accountCreated = account.created;
  s.accountAgeSeconds = std::max<std::int64_t>(0, clock_.now() - account.created);
  std::optional<UnixSeconds> lastPlay;
  for (Page page{0, kPageRows};;) {
    auto rows = storage_.ledger(account.playerId, page);
    if (!rows) return rows.error();
    for (const auto& e : *rows) {
      if (e.reason != reason::kAdd && e.reason != reason::kSubtract) continue;
      if (e.reason == reason::kAdd && e.code == "CO") s.coinsEarned += e.delta;
      // Credits or debits at seconds 0, 100 and 500 add 100: the gap of 400 is over the limit.
      // lastPlay lives outside the page loop, so gaps across pages count too.
      if (lastPlay && e.time - *lastPlay <= kPlayGapSeconds)
        s.playSeconds += std::max<std::int64_t>(0, e.time - *lastPlay);
      lastPlay = e.time;
    }
    // A short page is the last; leaving here also keeps back() off an empty one.
    if (static_cast<std::int64_t>(rows->size()) < page.limit) break;
    page.after = rows->back().id;
  }
  // The floor of 60 avoids dividing by zero: 500 coins in 30 seconds give 30000 an hour.
  s.coinsPerPlayHour = s.coinsEarned * 3600 / std::max<std::int64_t>(60, s.playSeconds);
  auto rule = title.earning.find("CO");
  if (rule != title.earning.end() && rule->second.perHour > 0) {
    s.ceilingPerHour = rule->second.perHour;
    // With start 400 and 11100 an hour, an account two hours old may reach 22600.
    s.coinsCeiling = static_cast<std::int64_t>(
        rule->second.start +
        rule->second.perHour * static_cast<double>(s.accountAgeSeconds) / 3600.0);
    s.fasterThanHonest =
        s.coinsEarned > s.coinsCeiling ||
        (s.playSeconds >= 600 && static_cast<double>(s.coinsPerPlayHour) > s.ceilingPerHour);
  }
  for (Page page{0, kPageRows};;) {
    auto signals = storage_.signals(account.playerId, page);
    if (!signals) return signals.error();
    s.refusedCalls += static_cast<std::int64_t>(signals->size());
    if (static_cast<std::int64_t>(signals->size()) < page.limit) break;
    page.after = signals->back().id;
  }
  auto sharing = storage_.playersSharing(account.playerId);
  if (!sharing) return sharing.error();
  s.sameDevice = std::move(sharing->device);
  s.sameAddress = std::move(sharing->address);
  return s;
}

}  // namespace hilo::server
