/*
 * Keeps the whole store in process memory, in vectors for rows in order of insertion and in maps
 * for lookups, all guarded by mutex_. Every call but ping() holds that mutex from start to end,
 * which gives each one the effect of a transaction; the helpers ending in Locked expect it to be
 * held already. There is no rollback, so the calls that move money test for refusals before they
 * change a balance. Each balance they change also gets a ledger row, and a keyed write keeps its
 * answer under the same lock.
 */
#include "server/storage/memory_storage.h"

#include <algorithm>
#include <limits>
#include <set>

namespace hilo::server {

namespace {

// Callers add in 64 bits first and test the sum here, before narrowing it to the 32 bits a balance
// is kept in.
bool inInt32(std::int64_t v) {
  return v >= std::numeric_limits<std::int32_t>::min() &&
         v <= std::numeric_limits<std::int32_t>::max();
}

Error keyReused() {
  return fail(ErrorCode::IdempotencyKeyReused, "that idempotency key was used already");
}

}  // namespace

// Keys are scoped to a player, so two players may use the same one. Only the presence of the key
// counts here, not the operation it was kept for; a write without a key passes.
bool MemoryStorage::keyKeptLocked(const std::string& playerId, const KeyedWrite* keyed) const {
  return keyed != nullptr && kept_.count({playerId, keyed->key}) > 0;
}

// Called as the last step of a write that succeeded, so a refused call leaves its key free to be
// tried again. The answer is built from the outcome by the caller's own function, which runs while
// mutex_ is held.
void MemoryStorage::keepLocked(const std::string& playerId, const KeyedWrite* keyed,
                               const WriteOutcome& outcome) {
  if (keyed != nullptr)
    kept_.emplace(std::pair{playerId, keyed->key},
                  KeptAnswer{keyed->operation, keyed->answer(outcome)});
}

Result<Done> MemoryStorage::ping() {
  return Done{};
}

// The caller has already ruled out a duplicate. The maps hold positions in accounts_ rather than
// pointers, since the vector moves its elements as it grows; accounts must therefore never be
// erased or reordered without rebuilding all three maps.
void MemoryStorage::insertLocked(const AccountRecord& account, const Balances& opening) {
  const std::size_t index = accounts_.size();
  accounts_.push_back(account);
  byPlayer_[account.playerId] = index;
  // An empty device id or e-mail is left out of its index, or all accounts without one would share
  // a single entry. Both indexes are per title, so the same address can have an account in each of
  // two titles.
  if (!account.deviceId.empty()) byDevice_[{account.title, account.deviceId}] = index;
  if (!account.email.empty()) byEmail_[{account.title, account.email}] = index;
  auto& wallet = balances_[account.playerId];
  for (const auto& [code, value] : opening) {
    wallet[code] = value;
    // The opening amount is written as a delta from nothing, so the deltas of a player's ledger
    // add up to the balance from the first row on.
    ledgerLocked(account.playerId, code, value, value, reason::kOpening, "", account.created);
  }
}

void MemoryStorage::ledgerLocked(const std::string& playerId, const std::string& code,
                                 std::int64_t delta, std::int32_t balance, const std::string& why,
                                 const std::string& ref, UnixSeconds time) {
  LedgerEntry e;
  // Ids run 1, 2, 3 in order of insertion because rows are only appended. Paging by "id above
  // `after`" relies on this, and removing a row would make the next id repeat one in use.
  e.id = static_cast<std::int64_t>(ledger_.size()) + 1;
  e.playerId = playerId;
  e.code = code;
  e.delta = delta;
  e.balance = balance;
  e.reason = why;
  e.ref = ref;
  e.time = time;
  ledger_.push_back(std::move(e));
}

// Lookup and insertion share one lock, so two first logins from the same device end up with one
// account. The flag in the answer is true only for the call that created it; for an existing
// account, the candidate's other fields and `opening` are ignored.
Result<DeviceAccount> MemoryStorage::deviceAccount(const AccountRecord& candidate,
                                                   const Balances& opening, bool create) {
  std::lock_guard lock(mutex_);
  auto it = byDevice_.find({candidate.title, candidate.deviceId});
  if (it != byDevice_.end()) return DeviceAccount{accounts_[it->second], false};
  if (!create) return fail(ErrorCode::AccountNotFound, "no account with that device id");
  insertLocked(candidate, opening);
  return DeviceAccount{candidate, true};
}

Result<AccountRecord> MemoryStorage::insertAccount(const AccountRecord& account,
                                                   const Balances& opening) {
  std::lock_guard lock(mutex_);
  if (byEmail_.count({account.title, account.email}))
    return fail(ErrorCode::EmailAddressNotAvailable, "that e-mail address has an account");
  insertLocked(account, opening);
  return account;
}

Result<std::optional<AccountRecord>> MemoryStorage::findAccount(const std::string& playerId) {
  std::lock_guard lock(mutex_);
  auto it = byPlayer_.find(playerId);
  if (it == byPlayer_.end()) return std::optional<AccountRecord>{};
  return std::optional<AccountRecord>{accounts_[it->second]};
}

Result<std::optional<AccountRecord>> MemoryStorage::findAccountByEmail(const std::string& title,
                                                                       const std::string& email) {
  std::lock_guard lock(mutex_);
  auto it = byEmail_.find({title, email});
  if (it == byEmail_.end()) return std::optional<AccountRecord>{};
  return std::optional<AccountRecord>{accounts_[it->second]};
}

Result<std::vector<AccountRecord>> MemoryStorage::listAccounts() {
  std::lock_guard lock(mutex_);
  return accounts_;
}

// Pages follow the order of creation, with the last player id of the previous page as the cursor.
// An unknown cursor is an error rather than an empty page, which would look like the end of the
// list.
Result<std::vector<AccountRecord>> MemoryStorage::accountsPage(const std::string& afterPlayer,
                                                               std::int64_t limit) {
  std::lock_guard lock(mutex_);
  auto from = accounts_.begin();
  if (!afterPlayer.empty()) {
    from = std::find_if(accounts_.begin(), accounts_.end(),
                        [&](const AccountRecord& a) { return a.playerId == afterPlayer; });
    if (from == accounts_.end()) return fail(ErrorCode::InvalidRequest, "after names no player");
    ++from;
  }
  const auto left = static_cast<std::int64_t>(accounts_.end() - from);
  // Capped by what is left, so the range never runs past the end: with 5 accounts, a cursor on the
  // third and a limit of 10, two are returned.
  return std::vector<AccountRecord>(from, from + std::min(left, limit));
}

Result<Done> MemoryStorage::insertSession(const SessionRecord& session) {
  std::lock_guard lock(mutex_);
  // Tested under the same lock that setBanned() takes, so a login racing a ban either is refused
  // here or has its session erased by the ban.
  if (banned_.contains(session.playerId))
    return fail(ErrorCode::PlayerBanned, "the player was stopped by the operator");
  sessions_[session.tokenHash] = session;
  return Done{};
}

Result<std::optional<SessionRecord>> MemoryStorage::findSession(const std::string& tokenHash) {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(tokenHash);
  if (it == sessions_.end()) return std::optional<SessionRecord>{};
  SessionRecord found = it->second;
  auto account = byPlayer_.find(found.playerId);
  // The creation time is looked up from the account on each read instead of being trusted from the
  // stored session; it is 0 when the account is not there. Expiry is not tested here, so `expires`
  // is left for the caller to judge.
  found.accountCreated = account == byPlayer_.end() ? 0 : accounts_[account->second].created;
  return std::optional<SessionRecord>{std::move(found)};
}

Result<Done> MemoryStorage::setBanned(const std::string& playerId, bool banned, UnixSeconds,
                                      const AuditEntry* audit) {
  std::lock_guard lock(mutex_);
  if (!byPlayer_.contains(playerId)) return fail(ErrorCode::AccountNotFound, "no such player");
  // The audit entry must read the old state, so it comes before the set changes. Banning a player
  // who is banned already gives "true" twice, and auditLocked() then writes nothing.
  auditLocked(audit, banned_.contains(playerId) ? "true" : "false", banned ? "true" : "false");
  if (banned)
    banned_.insert(playerId);
  else
    banned_.erase(playerId);
  // Sessions go on an unban as well as on a ban, and the epoch rises each time, even when the
  // state did not change, so a caller that compares epochs can tell that sessions were revoked.
  std::erase_if(sessions_, [&](const auto& s) { return s.second.playerId == playerId; });
  ++revocations_;
  return Done{};
}

Result<bool> MemoryStorage::isBanned(const std::string& playerId) {
  std::lock_guard lock(mutex_);
  return banned_.contains(playerId);
}

Result<std::int64_t> MemoryStorage::revocationEpoch() {
  std::lock_guard lock(mutex_);
  return revocations_;
}

// Removes at most `limit` sessions, which bounds the work of one call; a result equal to `limit`
// means more may remain. A session with `expires` 0 has no end and is skipped, and one that
// expires exactly at `now` is removed.
Result<std::int64_t> MemoryStorage::deleteExpiredSessions(UnixSeconds now, std::int64_t limit) {
  std::lock_guard lock(mutex_);
  std::int64_t deleted = 0;
  for (auto it = sessions_.begin(); it != sessions_.end() && deleted < limit;) {
    if (it->second.expires != 0 && it->second.expires <= now) {
      it = sessions_.erase(it);
      ++deleted;
    } else {
      ++it;
    }
  }
  return deleted;
}

Result<Balances> MemoryStorage::balances(const std::string& playerId) {
  std::lock_guard lock(mutex_);
  auto it = balances_.find(playerId);
  if (it == balances_.end()) return Balances{};
  return it->second;
}

// Adds `delta` to a balance that must exist already; unlike setBalance(), it opens none. The key,
// range, view and ceiling are tested in that order, and the view, balance, ledger and kept answer
// are touched only once all have passed.
Result<std::int32_t> MemoryStorage::applyDelta(const std::string& playerId, const std::string& code,
                                               std::int64_t delta, const std::string& why,
                                               UnixSeconds time, const KeyedWrite* keyed,
                                               const CreditCeiling* ceiling,
                                               const ViewClaim* view) {
  std::lock_guard lock(mutex_);
  if (keyKeptLocked(playerId, keyed)) return keyReused();
  auto wallet = balances_.find(playerId);
  if (wallet == balances_.end() || !wallet->second.count(code))
    return fail(ErrorCode::CurrencyNotFound, "the player holds no balance " + code);
  std::int32_t& balance = wallet->second[code];
  // Widened before adding, since the sum of two amounts may not fit in 32 bits: 2147483647 + 1 is
  // caught below instead of wrapping round.
  const std::int64_t next = std::int64_t{balance} + delta;
  if (!inInt32(next))
    return fail(ErrorCode::BalanceOutOfRange, "the balance would leave the 32-bit range");
  std::string ref;
  VerifiedView* oldest = nullptr;
  if (view != nullptr) {
    for (auto& v : views_) {
      const bool allowed = std::find(view->features.begin(), view->features.end(), v.feature) !=
                           view->features.end();
      // A view can be spent when it belongs to the player, is unused, is no older than notBefore
      // and has one of the allowed features. Of those the oldest is taken, which leaves the ones
      // with most time left for later credits.
      if (v.playerId != playerId || v.used != 0 || v.time < view->notBefore || !allowed) continue;
      if (oldest == nullptr || v.time < oldest->time) oldest = &v;
    }
    if (oldest == nullptr) return noViewToSpend();
    ref = viewRef(oldest->transactionId);
  }
  if (ceiling != nullptr) {
    if (ceiling->onlyFromZero && balance != 0) return creditPastCeiling();
    auto mark = marks_.find({playerId, code});
    auto taken = takeFromBucket(
        *ceiling, mark == marks_.end() ? std::nullopt : std::optional(mark->second), delta, time);
    if (!taken) return creditPastCeiling();
    // Stored only after the last test that can refuse, so a refused credit takes nothing out of
    // the bucket.
    marks_[{playerId, code}] = *taken;
  }
  // The time of use doubles as the spent flag, and the ledger row carries the view's reference,
  // tying the credit to the view that paid for it.
  if (oldest != nullptr) oldest->used = time;
  balance = static_cast<std::int32_t>(next);
  ledgerLocked(playerId, code, delta, balance, why, ref, time);
  keepLocked(playerId, keyed, {balance, 0, ""});
  return balance;
}

Result<FraudSignal> MemoryStorage::insertSignal(const FraudSignal& signal) {
  std::lock_guard lock(mutex_);
  FraudSignal kept = signal;
  kept.id = static_cast<std::int64_t>(signals_.size()) + 1;
  signals_.push_back(kept);
  return kept;
}

Result<std::vector<FraudSignal>> MemoryStorage::signals(const std::string& playerId,
                                                        const Page& page) {
  std::lock_guard lock(mutex_);
  std::vector<FraudSignal> out;
  for (const auto& s : signals_) {
    // Signals are stored in rising id order, so the first `limit` matches are the page, and the id
    // of its last row serves as the next `after`. An empty playerId matches all players.
    if (s.id <= page.after || (!playerId.empty() && s.playerId != playerId)) continue;
    if (static_cast<std::int64_t>(out.size()) >= page.limit) break;
    out.push_back(s);
  }
  return out;
}

Result<std::int32_t> MemoryStorage::setBalance(const std::string& playerId, const std::string& code,
                                               std::int32_t value, const std::string& why,
                                               UnixSeconds time, const AuditEntry* audit) {
  std::lock_guard lock(mutex_);
  if (!byPlayer_.count(playerId)) return fail(ErrorCode::AccountNotFound, "no such player");
  auto& wallet = balances_[playerId];
  // A currency the player never held counts as 0 and is opened by the assignment below. The value
  // is held in 64 bits so that the ledger delta cannot overflow: going from -2000000000 to
  // 2000000000 is a change of 4000000000.
  const std::int64_t before = wallet.count(code) ? wallet[code] : 0;
  auditLocked(audit, std::to_string(before), std::to_string(value));
  wallet[code] = value;
  ledgerLocked(playerId, code, std::int64_t{value} - before, value, why, "", time);
  return value;
}

Result<Done> MemoryStorage::openBalance(const std::string& playerId, const std::string& code,
                                        std::int32_t opening, UnixSeconds time) {
  std::lock_guard lock(mutex_);
  if (!byPlayer_.count(playerId)) return fail(ErrorCode::AccountNotFound, "no such player");
  auto& wallet = balances_[playerId];
  // An existing balance is left alone, and the ledger row is written only when one was really
  // opened, so calling this again is harmless.
  if (wallet.emplace(code, opening).second)
    ledgerLocked(playerId, code, opening, opening, reason::kOpening, "", time);
  return Done{};
}

Result<std::int32_t> MemoryStorage::purchase(const PurchaseRecord& purchase,
                                             const KeyedWrite* keyed) {
  std::lock_guard lock(mutex_);
  if (keyKeptLocked(purchase.playerId, keyed)) return keyReused();
  auto wallet = balances_.find(purchase.playerId);
  if (wallet == balances_.end() || !wallet->second.count(purchase.currency))
    return fail(ErrorCode::CurrencyNotFound, "the player holds no balance " + purchase.currency);
  std::int32_t& balance = wallet->second[purchase.currency];
  if (balance < purchase.price)
    return fail(ErrorCode::InsufficientFunds, "the balance is below the price");
  balance -= purchase.price;
  purchases_.push_back(purchase);
  // The price is widened before it is negated, and the row's reference is the purchase id, the
  // same id a later payout or refund carries.
  ledgerLocked(purchase.playerId, purchase.currency, -std::int64_t{purchase.price}, balance,
               reason::kPurchase, purchase.purchaseId, purchase.time);
  keepLocked(purchase.playerId, keyed, {balance, 0, ""});
  return balance;
}

Result<std::vector<LedgerEntry>> MemoryStorage::ledger(const std::string& playerId,
                                                       const Page& page) {
  std::lock_guard lock(mutex_);
  std::vector<LedgerEntry> out;
  for (const auto& e : ledger_) {
    if (static_cast<std::int64_t>(out.size()) >= page.limit) break;
    if (e.playerId == playerId && e.id > page.after) out.push_back(e);
  }
  return out;
}

// Picks the purchase itself: the first of the player's, in order of insertion, that has no payout
// and passes `check`. Picking and storing under one lock keeps two requests from claiming the same
// purchase.
Result<PayoutRecord> MemoryStorage::insertPayout(const PayoutRecord& payout,
                                                 const KeyedWrite* keyed,
                                                 const PayoutCheck* check) {
  std::lock_guard lock(mutex_);
  if (keyKeptLocked(payout.playerId, keyed)) return keyReused();
  std::set<std::string> paid;
  // Payouts of every status count, so a purchase whose payout was rejected, and thus refunded,
  // cannot be paid out again.
  for (const auto& p : payouts_) paid.insert(p.purchaseId);
  std::optional<Error> firstRefusal;
  for (const auto& purchase : purchases_) {
    if (purchase.playerId != payout.playerId || paid.count(purchase.purchaseId)) continue;
    if (check != nullptr) {
      if (auto refused = (*check)(purchase)) {
        // A refused purchase does not end the search, as a later one may pass. Only when none does
        // is the first refusal returned, which tells the player more than that nothing is left.
        if (!firstRefusal) firstRefusal = refused;
        continue;
      }
    }
    PayoutRecord stored = payout;
    stored.id = static_cast<std::int64_t>(payouts_.size()) + 1;
    stored.purchaseId = purchase.purchaseId;
    payouts_.push_back(stored);
    keepLocked(stored.playerId, keyed, {0, stored.id, stored.purchaseId});
    return withPurchaseLocked(stored);
  }
  if (firstRefusal) return *firstRefusal;
  return fail(ErrorCode::NoPurchaseToPayOut, "no purchase of that player is left to pay out");
}

// A payout row stores only the purchase id; item, price and currency are copied in on each read.
// If no purchase matches, the payout comes back with those fields as they were.
PayoutRecord MemoryStorage::withPurchaseLocked(PayoutRecord payout) const {
  for (const auto& purchase : purchases_) {
    if (purchase.purchaseId != payout.purchaseId) continue;
    payout.itemId = purchase.itemId;
    payout.price = purchase.price;
    payout.currency = purchase.currency;
  }
  return payout;
}

Result<std::optional<KeptAnswer>> MemoryStorage::keptAnswer(const std::string& playerId,
                                                            const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = kept_.find({playerId, key});
  if (it == kept_.end()) return std::optional<KeptAnswer>{};
  return std::optional<KeptAnswer>{it->second};
}

Result<Done> MemoryStorage::keepAnswer(const std::string& playerId, const std::string& key,
                                       const KeptAnswer& answer, UnixSeconds) {
  std::lock_guard lock(mutex_);
  // emplace keeps the first answer for a key, so a late second call cannot replace what was
  // already given out.
  kept_.emplace(std::pair{playerId, key}, answer);
  return Done{};
}

Result<std::vector<PayoutRecord>> MemoryStorage::payouts(const PayoutFilter& filter) {
  std::lock_guard lock(mutex_);
  std::vector<PayoutRecord> out;
  for (const auto& p : payouts_) {
    if (static_cast<std::int64_t>(out.size()) >= filter.page.limit) break;
    if (p.id <= filter.page.after || (filter.status && p.status != *filter.status) ||
        (!filter.playerId.empty() && p.playerId != filter.playerId))
      continue;
    out.push_back(withPurchaseLocked(p));
  }
  return out;
}

Result<std::optional<PayoutRecord>> MemoryStorage::findPayout(std::int64_t id) {
  std::lock_guard lock(mutex_);
  for (const auto& p : payouts_)
    if (p.id == id) return std::optional<PayoutRecord>{withPurchaseLocked(p)};
  return std::optional<PayoutRecord>{};
}

// Moves a payout to a new status and, on a rejection, returns the price to the player in the same
// step. payoutMoveRefused() decides first whether the move is allowed from the present status.
Result<PayoutMoved> MemoryStorage::markPayout(std::int64_t id, const PayoutMove& move) {
  std::lock_guard lock(mutex_);
  for (auto& p : payouts_) {
    if (p.id != id) continue;
    if (auto refused = payoutMoveRefused(p.status, move.to)) return *refused;
    PayoutMoved moved{move.to, "", 0, 0};
    if (move.to == payout_status::kRejected) {
      const PayoutRecord full = withPurchaseLocked(p);
      std::int32_t& balance = balances_[p.playerId][full.currency];
      // The refund is tested against the 32-bit range before anything is recorded, so when it does
      // not fit, the payout keeps its status and the operator gets an error.
      const std::int64_t next = std::int64_t{balance} + full.price;
      if (!inInt32(next))
        return fail(ErrorCode::BalanceOutOfRange, "the refund would leave the 32-bit range");
      balance = static_cast<std::int32_t>(next);
      ledgerLocked(p.playerId, full.currency, full.price, balance, reason::kPayoutRefund,
                   full.purchaseId, move.time);
      moved = {move.to, full.currency, full.price, balance};
    }
    // Everything that compares or logs the old status must run before it is overwritten below. The
    // player id comes from the payout row, since the caller knows only the payout id; without an
    // audit entry, decidedAt and decidedBy stay as they were.
    if (move.audit != nullptr && p.status != move.to) {
      AuditEntry entry = *move.audit;
      entry.playerId = p.playerId;
      auditLocked(&entry, p.status, move.to);
      p.decidedAt = move.audit->time;
      p.decidedBy = operatorName(move.audit->by);
    }
    moved.changed = p.status != move.to;
    p.status = move.to;
    return moved;
  }
  return fail(ErrorCode::NotFound, "no payout with that id");
}

Result<bool> MemoryStorage::insertVerifiedView(const VerifiedView& view) {
  std::lock_guard lock(mutex_);
  // The transaction id identifies a view, so a report delivered twice is stored once; false tells
  // the caller that it was a repeat.
  for (const auto& v : views_)
    if (v.transactionId == view.transactionId) return false;
  views_.push_back(view);
  return true;
}

Result<std::vector<VerifiedView>> MemoryStorage::verifiedViews(const std::string& playerId,
                                                               std::int64_t limit) {
  std::lock_guard lock(mutex_);
  std::vector<VerifiedView> out;
  // Walked backwards, so the views stored last come first and `limit` keeps the newest.
  for (auto it = views_.rbegin(); it != views_.rend(); ++it)
    if (it->playerId == playerId && static_cast<std::int64_t>(out.size()) < limit)
      out.push_back(*it);
  return out;
}

Result<bool> MemoryStorage::insertPartnerInstall(const PartnerInstall& install) {
  std::lock_guard lock(mutex_);
  for (const auto& i : installs_)
    if (i.transactionId == install.transactionId) return false;
  installs_.push_back(install);
  return true;
}

Result<std::vector<PartnerInstall>> MemoryStorage::partnerInstalls(const std::string& playerId,
                                                                   std::int64_t limit) {
  std::lock_guard lock(mutex_);
  std::vector<PartnerInstall> out;
  for (auto it = installs_.rbegin(); it != installs_.rend(); ++it)
    if (it->playerId == playerId && static_cast<std::int64_t>(out.size()) < limit)
      out.push_back(*it);
  return out;
}

Result<ConfirmedCounts> MemoryStorage::confirmedCounts(const std::string& playerId) {
  std::lock_guard lock(mutex_);
  ConfirmedCounts out;
  // Each comparison adds 1 or 0. Spent views count too, since `used` is not looked at.
  for (const auto& v : views_) out.views += v.playerId == playerId;
  for (const auto& i : installs_) out.installs += i.playerId == playerId;
  return out;
}

Result<std::map<std::string, std::string>> MemoryStorage::titleSettings(const std::string& title) {
  std::lock_guard lock(mutex_);
  auto it = settings_.find(title);
  if (it == settings_.end()) return std::map<std::string, std::string>{};
  return it->second;
}

Result<Done> MemoryStorage::setTitleSetting(const std::string& title, const std::string& key,
                                            const std::string& value, const AuditEntry* audit) {
  std::lock_guard lock(mutex_);
  // Creates an empty map for a title that has none. The old value is audited before the change,
  // with a missing key read as an empty text, which is also why storing an empty value removes the
  // key.
  const auto& of = settings_[title];
  auditLocked(audit, of.contains(key) ? of.at(key) : "", value);
  if (value.empty())
    settings_[title].erase(key);
  else
    settings_[title][key] = value;
  return Done{};
}

void MemoryStorage::auditLocked(const AuditEntry* a, const std::string& before,
                                const std::string& after) {
  // A change that changes nothing leaves no trace, so callers can pass the old and new values
  // without comparing them first. The id, `before` and `after` are filled in here, replacing
  // whatever the caller had set.
  if (a == nullptr || before == after) return;
  AuditEntry kept = *a;
  kept.id = static_cast<std::int64_t>(audit_.size()) + 1;
  kept.before = before;
  kept.after = after;
  audit_.push_back(std::move(kept));
}

Result<std::vector<AuditEntry>> MemoryStorage::auditTrail(const AuditFilter& f) {
  std::lock_guard lock(mutex_);
  std::vector<AuditEntry> out;
  for (auto it = audit_.rbegin(); it != audit_.rend() && std::ssize(out) < f.limit; ++it) {
    // The cursor is exclusive: with entries 1 to 9, `before` 7 and `limit` 3, the page is 6, 5, 4.
    // Skipped entries do not count towards the limit.
    if (f.before != 0 && it->id >= f.before) continue;
    if (!f.playerId.empty() && it->playerId != f.playerId) continue;
    if (!f.action.empty() && it->action != f.action) continue;
    out.push_back(*it);
  }
  return out;
}

namespace {
// A session ends at whichever comes first, the idle limit or the total age. Created at 0 and last
// used at 3000, with 1800 idle and 3600 in all, it ends at 3600 and not 4800.
UnixSeconds consoleEnd(const ConsoleSessionRecord& s, const ConsoleSessionLife& life) {
  return std::min(s.lastUsed + life.idleSeconds, s.created + life.maxSeconds);
}
}  // namespace

Result<Done> MemoryStorage::insertConsoleSession(const ConsoleSessionRecord& session,
                                                 const ConsoleSessionLife& life, UnixSeconds now) {
  std::lock_guard lock(mutex_);
  // Ended sessions are swept at each new login, which keeps the map from growing with sessions
  // nobody returns to.
  std::erase_if(consoleSessions_,
                [&](const auto& kv) { return consoleEnd(kv.second, life) <= now; });
  consoleSessions_[session.idHash] = session;
  return Done{};
}

Result<std::optional<ConsoleSessionRecord>> MemoryStorage::useConsoleSession(
    const std::string& idHash, const ConsoleSessionLife& life, UnixSeconds now) {
  std::lock_guard lock(mutex_);
  auto it = consoleSessions_.find(idHash);
  if (it == consoleSessions_.end()) return std::optional<ConsoleSessionRecord>();
  // Tested before lastUsed is renewed, or a session past its idle limit would be revived by the
  // very request that should find it ended.
  if (consoleEnd(it->second, life) <= now) {
    consoleSessions_.erase(it);
    return std::optional<ConsoleSessionRecord>();
  }
  // Never moves back, so a request with an earlier `now` cannot shorten the session.
  it->second.lastUsed = std::max(it->second.lastUsed, now);
  return std::optional<ConsoleSessionRecord>(it->second);
}

Result<Done> MemoryStorage::deleteConsoleSession(const std::string& idHash) {
  std::lock_guard lock(mutex_);
  consoleSessions_.erase(idHash);
  return Done{};
}

Result<Done> MemoryStorage::noteLogin(const std::string& playerId, const std::string& address,
                                      UnixSeconds) {
  std::lock_guard lock(mutex_);
  logins_.emplace(playerId, address);
  return Done{};
}

Result<SharedPlayers> MemoryStorage::playersSharing(const std::string& playerId) {
  std::lock_guard lock(mutex_);
  SharedPlayers out;
  auto me = byPlayer_.find(playerId);
  if (me == byPlayer_.end()) return out;
  const std::string device = accounts_[me->second].deviceId;
  std::set<std::string> byDevice, byAddress;
  // An account without a device id matches nobody; otherwise all such accounts would appear to
  // share one device.
  for (const auto& a : accounts_)
    if (!device.empty() && a.deviceId == device && a.playerId != playerId)
      byDevice.insert(a.playerId);
  // Each address the player logged in from is looked for among all logins, so one shared address
  // is enough. The sets drop players found more than once and put the ids in order.
  for (const auto& [player, address] : logins_) {
    if (player != playerId) continue;
    for (const auto& [other, where] : logins_)
      if (where == address && other != playerId) byAddress.insert(other);
  }
  out.device.assign(byDevice.begin(), byDevice.end());
  out.address.assign(byAddress.begin(), byAddress.end());
  // Cut after sorting, so the 100 that remain are the lowest ids, not the most recent players.
  if (out.device.size() > 100) out.device.resize(100);
  if (out.address.size() > 100) out.address.resize(100);
  return out;
}

}  // namespace hilo::server
