/*
 * Fronts the logins, wallets, purchases, payouts and review, settling who or what a call concerns
 * before passing it on. Player calls carry a session token, which caller() turns into a player and
 * a served title; operator calls name a player, payout or title directly, and several check the
 * player through titleOfPlayer(). Operator changes build their audit entry here and hand it down
 * along with the change. Failures come back as Result errors from whichever step met them. The
 * storage, titles and clock passed in are shared with the parts by reference and must outlive this
 * object.
 */
#include "server/domain/backend.h"

#include <algorithm>

#include "server/domain/validation.h"
#include "server/storage/store_fault.h"

namespace hilo::server {

namespace {

// Full call buckets deleted per sweep; the rest wait for the next.
constexpr std::int64_t kBucketSweep = 20000;

}  // namespace

// Logins open their sessions in the same sessions_ object that caller() later resolves tokens
// with, so accounts_ is given a reference to it rather than a store of its own.
Backend::Backend(Storage& storage, const TitleRegistry& titles, const Clock& clock,
                 BackendOptions options)
    : storage_(storage),
      titles_(titles),
      clock_(clock),
      sessions_(storage, clock, options.sessionTtlSeconds, options.sessionCacheBytes),
      accounts_(storage, titles, clock, sessions_, options.passwordCost, options.passwordHashSlots),
      wallets_(storage, clock, options.earningRules),
      purchases_(storage, clock),
      payouts_(storage, clock, std::move(options.payout)),
      review_(storage, clock),
      rewardKeys_(std::move(options.rewardKeys)),
      partners_(std::move(options.partners)),
      settings_(storage) {}

// Turns a token into the session's player and title. The title pointer refers into titles_ and is
// not owned by the Caller. The lookup comes before resolved is moved from, since it reads the
// title id out of it.
Result<Backend::Caller> Backend::caller(std::string_view session) {
  auto resolved = sessions_.resolve(session);
  if (!resolved) return resolved.error();
  const Title* title = titles_.find(resolved->title);
  // A title dropped from the configuration ends its sessions.
  if (title == nullptr) return fail(ErrorCode::NotAuthenticated, "the session's title is gone");
  return Caller{std::move(resolved).value(), title};
}

// The operator's counterpart of caller(), starting from a player id. It also serves as the
// existence check for calls that need no title: an unknown player gives AccountNotFound, and one
// whose title is no longer configured gives InvalidTitle.
Result<const Title*> Backend::titleOfPlayer(const std::string& playerId) {
  auto account = storage_.findAccount(playerId);
  if (!account) return account.error();
  if (!account->has_value()) return fail(ErrorCode::AccountNotFound, "no such player");
  const Title* title = titles_.find((*account)->title);
  if (title == nullptr) return fail(ErrorCode::InvalidTitle, "the player's title is not served");
  return title;
}

Result<LoginAnswer> Backend::loginWithDevice(const DeviceLoginRequest& request) {
  return accounts_.loginWithDevice(request);
}

Result<LoginAnswer> Backend::loginWithEmail(const std::string& title, const std::string& email,
                                            const std::string& password) {
  return accounts_.loginWithEmail(title, email, password);
}

Result<LoginAnswer> Backend::registerUser(const RegisterRequest& request) {
  return accounts_.registerUser(request);
}

void Backend::noteLogin(const std::string& playerId, const std::string& address) {
  // The result is dropped on purpose: a failure to note the address does not reach the caller. An
  // empty address is not recorded.
  if (!address.empty()) (void)storage_.noteLogin(playerId, address, clock_.now());
}

Result<PlayerInfo> Backend::playerInfo(std::string_view session, const PlayerInfoRequest& request) {
  auto who = caller(session);
  if (!who) return who.error();
  // The id in the request can only confirm the session's player, never choose another. The reads
  // below use the session's id.
  if (request.playerId != who->session.playerId)
    return fail(ErrorCode::Forbidden, "the call names another player than the session's");
  PlayerInfo info;
  // One account read serves both parts, and a request for currencies alone skips it.
  if (request.profile || request.account) {
    auto account = storage_.findAccount(who->session.playerId);
    if (!account) return account.error();
    if (!account->has_value()) return fail(ErrorCode::AccountNotFound, "no such player");
    const AccountRecord& a = **account;
    if (request.profile) info.profile = PlayerProfile{a.playerId, a.displayName};
    if (request.account) info.account = PlayerAccountInfo{formatUtc(a.created), a.email};
  }
  if (request.currencies) {
    auto balances = wallets_.balances(*who->title, who->session.playerId);
    if (!balances) return balances.error();
    info.currencies = std::move(balances).value();
  }
  return info;
}

Result<Balances> Backend::inventory(std::string_view session) {
  auto who = caller(session);
  if (!who) return who.error();
  return wallets_.balances(*who->title, who->session.playerId);
}

Result<CurrencyAnswer> Backend::addCurrency(std::string_view session, const std::string& code,
                                            std::int64_t amount, std::string_view key,
                                            std::optional<std::string> callerCountry) {
  auto who = caller(session);
  if (!who) return who.error();
  // Worked out before the wallet is touched, so a failure to read the settings ends the call with
  // nothing credited.
  auto verification = verificationOf(*who->title, code, amount);
  if (!verification) return verification.error();
  return wallets_.add(*who->title, who->session.playerId, who->session.accountCreated, code, amount,
                      key, callerCountry, *verification);
}

Result<CreditVerification> Backend::verificationOf(const Title& title, const std::string& code,
                                                   std::int64_t amount) {
  CreditVerification out;
  out.windowSeconds = rewardKeys_.windowSeconds();
  // Without earning rules, or for a currency that video does not pay, the settings are not read;
  // the answer then carries the window and otherwise default values.
  if (!wallets_.earningRules() || !videoPaysCode(code)) return out;
  auto settings = settings_.get(title.id);
  if (!settings) return settings.error();
  out.paying = verifiedFeaturesPaying(*settings, code, amount);
  out.share = verifiedShare(*settings, code);
  return out;
}

Result<CallbackAnswer> Backend::rewardCallback(std::string_view signedPart,
                                               const std::map<std::string, std::string>& fields) {
  return acceptRewardCallback(storage_, rewardKeys_, clock_, signedPart, fields);
}

Result<PostbackAnswer> Backend::partnerPostback(std::string_view signedPart,
                                                const std::map<std::string, std::string>& fields) {
  return acceptPartnerPostback(storage_, partners_, clock_, signedPart, fields);
}

Result<std::vector<std::string>> Backend::installedPartnerApps(std::string_view session) {
  auto who = caller(session);
  if (!who) return who.error();
  auto installs = storage_.partnerInstalls(who->session.playerId, 1000);
  if (!installs) return installs.error();
  std::vector<std::string> out;
  // A package may appear in several installs but is listed once. The names are distinct among the
  // at most 1000 installs read above, and sorting makes the answer independent of the order
  // storage gave them in.
  for (const auto& i : *installs)
    if (std::find(out.begin(), out.end(), i.package) == out.end()) out.push_back(i.package);
  std::sort(out.begin(), out.end());
  return out;
}

Result<std::vector<PartnerInstall>> Backend::partnerInstalls(const std::string& playerId,
                                                             std::int64_t limit) {
  // Looked up for its errors alone: an unknown player is answered with AccountNotFound instead of
  // an empty list.
  auto title = titleOfPlayer(playerId);
  if (!title) return title.error();
  return storage_.partnerInstalls(playerId, limit);
}

Result<std::vector<VerifiedView>> Backend::verifiedViews(const std::string& playerId,
                                                         std::int64_t limit) {
  auto title = titleOfPlayer(playerId);
  if (!title) return title.error();
  return storage_.verifiedViews(playerId, limit);
}

Result<CurrencyAnswer> Backend::subtractCurrency(std::string_view session, const std::string& code,
                                                 std::int64_t amount, std::string_view key) {
  auto who = caller(session);
  if (!who) return who.error();
  return wallets_.subtract(*who->title, who->session.playerId, code, amount, key);
}

Result<PurchaseAnswer> Backend::purchaseItem(std::string_view session, const std::string& itemId,
                                             std::int64_t price, const std::string& currency,
                                             std::string_view key) {
  auto who = caller(session);
  if (!who) return who.error();
  return purchases_.buy(*who->title, who->session.playerId, itemId, price, currency, key);
}

std::string Backend::serverTime() const {
  return formatUtc(clock_.now());
}

Result<std::map<std::string, std::string>> Backend::titleSettings(std::string_view session) {
  auto who = caller(session);
  if (!who) return who.error();
  return storage_.titleSettings(who->title->id);
}

Result<PayoutRecord> Backend::submitPayout(std::string_view session, const std::string& provider,
                                           const std::map<std::string, std::string>& fields,
                                           std::string_view key) {
  auto who = caller(session);
  if (!who) return who.error();
  // A farm's payouts wait for the operator: the player's record as the review summary reads it.
  const auto needsReview = [&]() -> Result<bool> {
    auto account = storage_.findAccount(who->session.playerId);
    if (!account) return account.error();
    if (!account->has_value()) return fail(ErrorCode::AccountNotFound, "no such player");
    auto summary = review_.summarize(**account, *who->title, clock_.now());
    if (!summary) return summary.error();
    return !summary->reviewReasons.empty();
  };
  return payouts_.submit(*who->title, who->session.playerId, provider, fields, key, needsReview);
}

Result<std::vector<AccountRecord>> Backend::listPlayers() {
  return storage_.listAccounts();
}

Result<std::vector<AccountRecord>> Backend::playersPage(const std::string& afterPlayer,
                                                        std::int64_t limit) {
  return storage_.accountsPage(afterPlayer, limit);
}

Result<Balances> Backend::playerBalances(const std::string& playerId) {
  auto title = titleOfPlayer(playerId);
  if (!title) return title.error();
  return wallets_.balances(**title, playerId);
}

Result<AccountRecord> Backend::player(const std::string& playerId) {
  auto found = storage_.findAccount(playerId);
  if (!found) return found.error();
  // There are two layers to test: the Result above tells whether storage answered, the optional
  // here whether the account exists.
  if (!*found) return fail(ErrorCode::AccountNotFound, "no such player");
  return std::move(**found);
}

// Tries the text as a player id, then in every title as an e-mail address and as a device id, and
// collects the matches. No match gives an empty list, not an error, but a storage failure on any
// lookup ends the whole search.
Result<std::vector<AccountRecord>> Backend::findPlayers(const std::string& text) {
  if (text.empty() || text.size() > 256 || !isValidUtf8(text))
    return fail(ErrorCode::InvalidRequest,
                "give a player id, an e-mail address or a device id (at most 256 bytes)");
  std::vector<AccountRecord> out;
  // One account can match in more than one way, for example by its player id and by an equal
  // device id, so a player already collected is not added again.
  const auto add = [&out](AccountRecord a) {
    for (const auto& known : out)
      if (known.playerId == a.playerId) return;
    out.push_back(std::move(a));
  };
  if (isPlayerId(text)) {
    auto found = storage_.findAccount(text);
    if (!found) return found.error();
    if (*found) add(std::move(**found));
  }
  for (const auto& entry : titles_.all()) {
    const std::string& title = entry.first;
    auto byEmail = storage_.findAccountByEmail(title, normaliseEmail(text));
    if (!byEmail) return byEmail.error();
    if (*byEmail) add(std::move(**byEmail));
    AccountRecord device;
    device.title = title;
    device.deviceId = text;
    // The false keeps a search from creating an account for the typed text, which is why no
    // currencies are needed. Here a miss arrives as the error AccountNotFound, while the e-mail
    // lookup reports it as an empty optional, so only other errors stop the search.
    auto byDevice = storage_.deviceAccount(device, {}, false);
    if (byDevice)
      add(std::move(byDevice->account));
    else if (byDevice.error().code != ErrorCode::AccountNotFound)
      return byDevice.error();
  }
  return out;
}

Result<CurrencyAnswer> Backend::grant(const std::string& playerId, const std::string& code,
                                      std::int64_t balance, const Operator& by) {
  auto title = titleOfPlayer(playerId);
  if (!title) return title.error();
  // The target joins player and currency, so changing GOLD for player ab12 is recorded under
  // ab12/GOLD. The entry is a local passed by pointer and lives only until grant() returns.
  const AuditEntry audit{0,        clock_.now(),          by, audit_action::kSetBalance,
                         playerId, playerId + "/" + code, "", ""};
  return wallets_.grant(**title, playerId, code, balance, &audit);
}

Result<std::vector<LedgerEntry>> Backend::ledger(const std::string& playerId, const Page& page) {
  auto title = titleOfPlayer(playerId);
  if (!title) return title.error();
  return storage_.ledger(playerId, page);
}

// Adds the item's tier and the player's review summary to a payout. If the account is gone or its
// title is not served, the view keeps tier 0 and an empty summary instead of failing, so one such
// payout does not break a whole listing. The summaries map is the caller's, and lets a player with
// several payouts in one listing be summarised once.
Result<PayoutView> Backend::viewOf(PayoutRecord payout,
                                   std::map<std::string, ReviewSummary>& summaries) {
  auto account = storage_.findAccount(payout.playerId);
  if (!account) return account.error();
  const Title* title = account->has_value() ? titles_.find((*account)->title) : nullptr;
  // The payout is moved into the view here, so from this line on its fields must be read through
  // view.payout.
  PayoutView view{std::move(payout), 0, {}};
  if (title == nullptr) return view;
  const CatalogItem* item = title->item(view.payout.itemId);
  // An item that has left the catalog gives tier 0, the same as a view without a title.
  view.tier = item == nullptr ? 0 : item->tier;
  auto known = summaries.find(view.payout.playerId);
  if (known == summaries.end()) {
    auto summary = review_.summarize(**account, *title, view.payout.time, view.payout.id);
    if (!summary) return summary.error();
    known = summaries.emplace(view.payout.playerId, std::move(summary).value()).first;
  }
  view.summary = known->second;
  return view;
}

Result<std::vector<PayoutView>> Backend::payouts(const PayoutFilter& filter) {
  auto rows = payouts_.list(filter);
  if (!rows) return rows.error();
  std::map<std::string, ReviewSummary> summaries;
  std::vector<PayoutView> out;
  out.reserve(rows->size());
  for (auto& row : *rows) {
    // The map is shared by all rows of this call and dropped with it, so a later listing computes
    // its summaries afresh. One row's storage error fails the whole listing.
    auto view = viewOf(std::move(row), summaries);
    if (!view) return view.error();
    out.push_back(std::move(view).value());
  }
  return out;
}

Result<std::vector<PayoutRecord>> Backend::payoutRecords(const PayoutFilter& filter) {
  return payouts_.list(filter);
}

Result<PayoutView> Backend::payout(std::int64_t id) {
  auto found = payouts_.find(id);
  if (!found) return found.error();
  if (!found->has_value()) return fail(ErrorCode::NotFound, "no payout with that id");
  std::map<std::string, ReviewSummary> summaries;
  return viewOf(std::move(**found), summaries);
}

Result<std::vector<FraudSignal>> Backend::signals(const std::string& playerId, const Page& page) {
  return storage_.signals(playerId, page);
}

Result<PayoutMoved> Backend::markPayout(std::int64_t id, const std::string& status,
                                        const Operator& by) {
  // Moving a payout to pending is the operator's approval, hence kApprove. The choice only names
  // the audit action; mark() receives the status as it was given.
  const char* action = status == payout_status::kPending ? audit_action::kApprove
                       : status == payout_status::kPaid  ? audit_action::kMarkPaid
                                                         : audit_action::kReject;
  const AuditEntry audit{0, clock_.now(), by, action, "", std::to_string(id), "", ""};
  return payouts_.mark(id, status, &audit);
}

// The status and the ids are checked in full before the first payout moves, so an invalid request
// changes nothing. After that each id stands alone: a refusal is stored in its own decision and
// the loop goes on, so the answer can mix moved and refused payouts, in the order of the ids.
Result<std::vector<PayoutDecision>> Backend::decidePayouts(const std::vector<std::int64_t>& ids,
                                                           const std::string& status,
                                                           const Operator& by) {
  if (status != payout_status::kPending && status != payout_status::kPaid)
    return fail(ErrorCode::InvalidRequest, "status must be pending (approve) or paid");
  if (ids.empty() || ids.size() > kMaxDecidedPayouts)
    return fail(ErrorCode::InvalidRequest,
                "ids must name 1 to " + std::to_string(kMaxDecidedPayouts) + " payouts");
  // Compares each id with those before it: for 7, 9, 7 the match comes at i = 2, j = 0, and the
  // message names payout 7. The work grows with the square of the count, which the check above
  // bounds.
  for (std::size_t i = 0; i < ids.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (ids[i] == ids[j])
        return fail(ErrorCode::InvalidRequest,
                    "ids names payout " + std::to_string(ids[i]) + " twice");
  std::vector<PayoutDecision> out;
  out.reserve(ids.size());
  for (const std::int64_t id : ids) {
    PayoutDecision d;
    d.id = id;
    // Paid only from pending: one still in review was not approved, whoever looks at it.
    auto moved = markPayout(id, status, by);
    if (moved)
      d.moved = moved->changed;
    else
      d.refused = moved.error();
    // Read again after refusals too, so the answer can show the state that caused one. If this
    // read fails the decision is still reported, only without the current record.
    auto now = payouts_.find(id);
    if (now && now->has_value()) d.now = std::move(**now);
    out.push_back(std::move(d));
  }
  return out;
}

Result<std::map<std::string, std::string>> Backend::settingsOfTitle(const std::string& title) {
  if (titles_.find(title) == nullptr) return fail(ErrorCode::InvalidTitle, "unknown title");
  return storage_.titleSettings(title);
}

Result<Done> Backend::setTitleSetting(const std::string& title, const std::string& key,
                                      const std::string& value, const Operator& by) {
  // Beyond catching misspelt titles, this keeps operators from writing under the empty title id
  // that probeWrite() uses.
  if (titles_.find(title) == nullptr) return fail(ErrorCode::InvalidTitle, "unknown title");
  if (key.empty() || !isValidUtf8(key) || !isValidUtf8(value))
    return fail(ErrorCode::InvalidRequest, "a setting needs a UTF-8 key and value");
  // Maintenance has an action of its own, so auditTrail() can filter for it apart from other
  // settings. The target reads title/key, and the player field stays empty because no player is
  // concerned.
  const AuditEntry audit{
      0,  clock_.now(),
      by, key == "ServerMaintenance" ? audit_action::kMaintenance : audit_action::kTitleSetting,
      "", title + "/" + key,
      "", ""};
  auto set = storage_.setTitleSetting(title, key, value, &audit);
  // Done after the write and whatever its result, so that verificationOf() does not go on with
  // settings read earlier. Forgetting before the write would let a call in between pick up the old
  // ones again.
  settings_.forget(title);
  return set;
}

// Goes through sessions_ and not straight to storage, because that is the object that resolves the
// player's tokens.
Result<Done> Backend::setBanned(const std::string& playerId, bool banned, const Operator& by) {
  const AuditEntry audit{
      0,        clock_.now(), by, banned ? audit_action::kBan : audit_action::kUnban,
      playerId, playerId,     "", ""};
  return sessions_.setBanned(playerId, banned, &audit);
}

Result<std::vector<AuditEntry>> Backend::auditTrail(const AuditFilter& filter) {
  if (filter.limit < 1 || filter.limit > 1000 || filter.before < 0)
    return fail(ErrorCode::InvalidRequest, "before must be 0 or more and limit 1 to 1000");
  // A misspelt action would list nothing and read as "never happened".
  if (!filter.action.empty() && !isAuditAction(filter.action))
    return fail(ErrorCode::InvalidRequest,
                "action must be approve, reject, mark_paid, ban, unban, maintenance, "
                "title_setting or set_balance");
  return storage_.auditTrail(filter);
}

Result<SessionRecord> Backend::verifySession(std::string_view session) {
  return sessions_.resolve(session);
}

// Tests that storage answers first, then what it remembers of its writes. No write is made here,
// so the second test is only as recent as the last write or probeWrite().
Result<Done> Backend::health() {
  auto ping = storage_.ping();
  if (!ping) return ping;
  // Reads may still work on a full disk; the latest write (or probe) tells.
  if (storage_.storeHealth().writesFailing())
    return fail(ErrorCode::ServiceUnavailable, "the latest write to storage failed");
  return Done{};
}

// Calls storage directly, since setTitleSetting() above would refuse the empty title. The same key
// is written each time with the current time as its value, and no audit entry is passed.
Result<Done> Backend::probeWrite() {
  // Under a title id no title file can use, so no player ever reads it.
  return storage_.setTitleSetting("", "health_probe", formatUtc(clock_.now()));
}

// Removes expired sessions, then one batch of full call buckets, and answers the sum: 12 sessions
// and 20000 buckets give 20012. Storage without call buckets returns null and only the sessions
// count. If the bucket step fails its error is returned, though the sessions are already deleted.
Result<std::int64_t> Backend::deleteExpired() {
  auto sessions = sessions_.deleteExpired();
  if (!sessions) return sessions;
  CallBuckets* buckets = storage_.callBuckets();
  if (buckets == nullptr) return sessions;
  auto full = buckets->deleteFullBuckets(kBucketSweep);
  if (!full) return full;
  return *sessions + *full;
}

}  // namespace hilo::server
