/*
 * Builds a player's review summary from the ledger, the refused-call signals, the confirmed counts
 * and the players sharing a device or address. Ledger and signals are read to their end in pages,
 * and requesters() narrows the sharing players to those who asked for a payout early enough. The
 * findings become review reasons in the last step. `asOf` bounds the account's age, signals and
 * requests behind those reasons, while earnings and play time cover the whole ledger up to now.
 */
#include "server/domain/payout_review.h"

#include <algorithm>

#include "server/domain/rewarded_videos.h"

namespace hilo::server {

namespace {

constexpr std::int64_t kPageRows = 1000;

// A credit some rewarded video pays, by its code and amount.
bool paidByVideo(const LedgerEntry& e) {
  // A feature with amount 0 matches a credit of any size; one without a code matches nothing.
  for (const auto& f : videoFeatures())
    if (!f.code.empty() && f.code == e.code && (f.amount == 0 || f.amount == e.delta)) return true;
  return false;
}

}  // namespace

// The players of `ids` who had asked for a payout by `asOf`.
Result<std::vector<std::string>> PayoutReview::requesters(const std::vector<std::string>& ids,
                                                          UnixSeconds asOf, std::int64_t before) {
  std::vector<std::string> out;
  for (const auto& id : ids) {
    // One row is enough: the first request decides, which relies on payouts coming oldest first.
    auto first = storage_.payouts(PayoutFilter{std::nullopt, id, Page{0, 1}});
    if (!first) return first.error();
    // Times are whole seconds, so the id settles requests made in the same second; the strict
    // comparison leaves out the payout `before` itself.
    if (!first->empty() && first->front().time <= asOf && first->front().id < before)
      out.push_back(id);
  }
  return out;
}

Result<ReviewSummary> PayoutReview::summarize(const AccountRecord& account, const Title& title,
                                              UnixSeconds asOf, std::int64_t before) {
  ReviewSummary s;
  s.accountCreated = account.created;
  s.accountAgeSeconds = std::max<std::int64_t>(0, clock_.now() - account.created);
  std::optional<UnixSeconds> lastPlay;
  for (Page page{0, kPageRows};;) {
    auto rows = storage_.ledger(account.playerId, page);
    if (!rows) return rows.error();
    for (const auto& e : *rows) {
      // Rows with other reasons count neither as earnings nor as signs of play.
      if (e.reason != reason::kAdd && e.reason != reason::kSubtract) continue;
      if (e.reason == reason::kAdd && e.code == "CO") s.coinsEarned += e.delta;
      // rfind() from position 0 tests only the start of the ref.
      if (e.reason == reason::kAdd && e.ref.rfind("view:", 0) != 0 && paidByVideo(e))
        ++s.videoCreditsWithoutView;
      // Rows at 0, 200 and 1000 seconds add 200: the second gap, 800, is over the limit of 300.
      if (lastPlay && e.time - *lastPlay <= kPlayGapSeconds)
        s.playSeconds += std::max<std::int64_t>(0, e.time - *lastPlay);
      lastPlay = e.time;
    }
    // A short page is the last, so back() below is reached only with a full page.
    if (static_cast<std::int64_t>(rows->size()) < page.limit) break;
    page.after = rows->back().id;
  }
  // Multiplied before the integer division; 50 coins in 20 seconds give 50 * 3600 / 60 = 3000, as
  // play counts for at least a minute.
  s.coinsPerPlayHour = s.coinsEarned * 3600 / std::max<std::int64_t>(60, s.playSeconds);
  auto rule = title.earning.find("CO");
  if (rule != title.earning.end() && rule->second.perHour > 0) {
    s.ceilingPerHour = rule->second.perHour;
    // With start 100 and 60 an hour, an account two hours old may have 220.
    s.coinsCeiling = static_cast<std::int64_t>(
        rule->second.start +
        rule->second.perHour * static_cast<double>(s.accountAgeSeconds) / 3600.0);
    // The rate counts only from 600 seconds of play, so a short burst does not trip it.
    s.fasterThanHonest =
        s.coinsEarned > s.coinsCeiling ||
        (s.playSeconds >= 600 && static_cast<double>(s.coinsPerPlayHour) > s.ceilingPerHour);
  }
  auto confirmed = storage_.confirmedCounts(account.playerId);
  if (!confirmed) return confirmed.error();
  s.verifiedViews = confirmed->views;
  s.partnerInstalls = confirmed->installs;
  bool refusedBefore = false;
  for (Page page{0, kPageRows};;) {
    auto signals = storage_.signals(account.playerId, page);
    if (!signals) return signals.error();
    // Looking only at the front of each page relies on signals coming oldest first. The total
    // below also counts signals after `asOf`.
    if (!signals->empty() && signals->front().time <= asOf) refusedBefore = true;
    s.refusedCalls += static_cast<std::int64_t>(signals->size());
    if (static_cast<std::int64_t>(signals->size()) < page.limit) break;
    page.after = signals->back().id;
  }
  auto sharing = storage_.playersSharing(account.playerId);
  if (!sharing) return sharing.error();
  s.sameDevice = std::move(sharing->device);
  s.sameAddress = std::move(sharing->address);
  auto device = requesters(s.sameDevice, asOf, before);
  if (!device) return device.error();
  s.sameDeviceRequesters = std::move(device).value();
  auto address = requesters(s.sameAddress, asOf, before);
  if (!address) return address.error();
  s.sameAddressRequesters = std::move(address).value();
  s.youngAccount = asOf - account.created < title.reviewAccountAgeSeconds;
  // With reviewSharing off the two sharing reasons are left out, though the summary still lists
  // the players.
  const std::pair<bool, const char*> reasons[] = {
      {refusedBefore, kReviewRefusedCalls},
      {title.reviewSharing && !s.sameDeviceRequesters.empty(), kReviewSharedDevice},
      {title.reviewSharing && !s.sameAddressRequesters.empty(), kReviewSharedAddress},
      {s.youngAccount, kReviewYoungAccount},
      {s.fasterThanHonest, kReviewFasterThanHonest}};
  for (const auto& [holds, reason] : reasons)
    if (holds) s.reviewReasons.emplace_back(reason);
  return s;
}

}  // namespace hilo::server
