// The game backend's rules, free of any transport. hilo-server's HTTP layer calls
// it, and so does the game's in-memory simulated backend (over a MemoryStorage),
// so both follow the same rules. Thread-safe: any thread may call any method.
//
//   MemoryStorage storage;
//   TitleRegistry titles;            // HILO built in
//   ManualClock clock(1767225600);   // or SystemClock
//   Backend backend(storage, titles, clock);
//   auto login = backend.loginWithDevice({"HILO", "device-1", true});
//   if (!login) use(login.error().code);           // ErrorCode; errorName() gives the NAME
//   auto coins = backend.addCurrency(login->session, "CO", 1);  // coins->balance
//
// Every call made on behalf of a player takes the session token of a login and acts
// only on that session's player.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/domain/accounts.h"
#include "server/domain/answers.h"
#include "server/domain/partner_postbacks.h"
#include "server/domain/payout_review.h"
#include "server/domain/payouts.h"
#include "server/domain/purchases.h"
#include "server/domain/reward_callbacks.h"
#include "server/domain/sessions.h"
#include "server/domain/settings_cache.h"
#include "server/domain/wallets.h"

namespace hilo::server {

struct BackendOptions {
  std::int64_t sessionTtlSeconds = 86400;  // 0: sessions never expire
  std::size_t sessionCacheBytes = Sessions::kDefaultCacheBytes;
  PasswordCost passwordCost = PasswordCost::Interactive;
  std::size_t passwordHashSlots = 0;  // password hashes at once; 0: from the machine
  PayoutOptions payout;
  // Credits must fit the title's earning rules (server/domain/earning.h).
  bool earningRules = false;
  // The ad network's keys for its reward callbacks, and how long a view stays spendable.
  RewardKeyOptions rewardKeys;
  // The install partners' postback secrets.
  PartnerPostbackOptions partners;
};

class Backend {
 public:
  Backend(Storage& storage, const TitleRegistry& titles, const Clock& clock,
          BackendOptions options = {});

  // Logins: InvalidTitle, InvalidRequest, AccountNotFound, InvalidCredentials,
  // EmailAddressNotAvailable.
  Result<LoginAnswer> loginWithDevice(const DeviceLoginRequest& request);
  Result<LoginAnswer> loginWithEmail(const std::string& title, const std::string& email,
                                     const std::string& password);
  Result<LoginAnswer> registerUser(const RegisterRequest& request);
  // Keeps that the player logged in from `address`; a store fault only costs the mark.
  void noteLogin(const std::string& playerId, const std::string& address);

  // Forbidden when request.playerId is not the session's player.
  Result<PlayerInfo> playerInfo(std::string_view session, const PlayerInfoRequest& request);
  // Every currency code of the title.
  Result<Balances> inventory(std::string_view session);
  // Balance changes, purchases and payouts take an optional idempotency key: the same key of
  // the same player again gets the first answer and changes nothing (idempotency.h).
  // `callerCountry`: the country code of the caller's address, as the geolocation answer gives
  // it; a CT credit under the rules must be its tier. Nullopt in process, where no address is.
  Result<CurrencyAnswer> addCurrency(std::string_view session, const std::string& code,
                                     std::int64_t amount, std::string_view key = {},
                                     std::optional<std::string> callerCountry = std::nullopt);
  Result<CurrencyAnswer> subtractCurrency(std::string_view session, const std::string& code,
                                          std::int64_t amount, std::string_view key = {});
  Result<PurchaseAnswer> purchaseItem(std::string_view session, const std::string& itemId,
                                      std::int64_t price, const std::string& currency,
                                      std::string_view key = {});
  // The ad network's reward callback (reward_callbacks.h): keeps the view it confirms. A credit
  // that a verified video pays (the title's "VerifiedVideo.<feature>" settings) then spends it.
  Result<CallbackAnswer> rewardCallback(std::string_view signedPart,
                                        const std::map<std::string, std::string>& fields);
  // An install partner's postback (partner_postbacks.h): keeps the install it confirms.
  Result<PostbackAnswer> partnerPostback(std::string_view signedPart,
                                         const std::map<std::string, std::string>& fields);
  // The partner apps the session's player installed, as their partners confirmed them.
  Result<std::vector<std::string>> installedPartnerApps(std::string_view session);
  // The player's confirmed installs, newest first (AccountNotFound for no such player).
  Result<std::vector<PartnerInstall>> partnerInstalls(const std::string& playerId,
                                                      std::int64_t limit = 100);
  // The player's confirmed views, newest first (AccountNotFound for no such player).
  Result<std::vector<VerifiedView>> verifiedViews(const std::string& playerId,
                                                  std::int64_t limit = 100);

  // "YYYY-MM-DDTHH:MM:SSZ" of the backend's clock.
  std::string serverTime() const;
  UnixSeconds now() const { return clock_.now(); }
  // The remote settings of the session's title.
  Result<std::map<std::string, std::string>> titleSettings(std::string_view session);

  // Payout intake of the payment forms ("paypal" or "paytm"), only from the session of the
  // player the form names: NotAuthenticated without one, Forbidden for another player's.
  Result<PayoutRecord> submitPayout(std::string_view session, const std::string& provider,
                                    const std::map<std::string, std::string>& fields,
                                    std::string_view key = {});

  // Operator actions; they name players directly and need no session.
  Result<std::vector<AccountRecord>> listPlayers();
  // A page of players oldest first, after the player `afterPlayer` ("" from the first).
  Result<std::vector<AccountRecord>> playersPage(const std::string& afterPlayer,
                                                 std::int64_t limit);
  Result<Balances> playerBalances(const std::string& playerId);
  // AccountNotFound for an unknown player.
  Result<AccountRecord> player(const std::string& playerId);
  // The accounts of every title whose player id, e-mail address (as logins compare it) or
  // device id is `text`; InvalidRequest for an empty or over-long text.
  Result<std::vector<AccountRecord>> findPlayers(const std::string& text);
  // Sets a balance, ledgered as an admin grant.
  Result<CurrencyAnswer> grant(const std::string& playerId, const std::string& code,
                               std::int64_t balance, const Operator& by = {});
  // Oldest first, a page of rows.
  Result<std::vector<LedgerEntry>> ledger(const std::string& playerId,
                                          const Page& page = Page{
                                              0, std::numeric_limits<std::int64_t>::max()});
  // Oldest first, with each payout's item, price, tier and review summary.
  Result<std::vector<PayoutView>> payouts(const PayoutFilter& filter);
  // The same payouts without their review summaries: for exports, which page through all.
  Result<std::vector<PayoutRecord>> payoutRecords(const PayoutFilter& filter);
  // NotFound for no payout with that id.
  Result<PayoutView> payout(std::int64_t id);
  // Refused calls, oldest first; every player's when playerId is empty.
  Result<std::vector<FraudSignal>> signals(const std::string& playerId, const Page& page);
  // Forward only: review -> pending -> paid, review or pending -> rejected, which refunds the
  // purchase once (Storage::markPayout). "pending" approves a payout in review.
  Result<PayoutMoved> markPayout(std::int64_t id, const std::string& status,
                                 const Operator& by = {});
  // Approves ("pending": from review) or marks paid ("paid": from pending) each payout named,
  // each in its own transaction and audited, in the order given. A payout another operator
  // decided meanwhile is reported as it stands, not moved again. InvalidRequest for another
  // status, no ids, more than kMaxDecidedPayouts or an id named twice.
  Result<std::vector<PayoutDecision>> decidePayouts(const std::vector<std::int64_t>& ids,
                                                    const std::string& status,
                                                    const Operator& by = {});
  // InvalidTitle for an unknown title.
  Result<std::map<std::string, std::string>> settingsOfTitle(const std::string& title);
  // InvalidTitle for an unknown title; an empty value removes the key.
  Result<Done> setTitleSetting(const std::string& title, const std::string& key,
                               const std::string& value, const Operator& by = {});
  // Stops a player (banned) or lets the player back: every session of the player ends
  // either way, on every server process of the store within a second; a banned player's
  // logins answer PlayerBanned. AccountNotFound for no such player.
  Result<Done> setBanned(const std::string& playerId, bool banned, const Operator& by = {});
  // The operators' actions, newest first.
  Result<std::vector<AuditEntry>> auditTrail(const AuditFilter& filter);
  Result<bool> isBanned(const std::string& playerId) { return storage_.isBanned(playerId); }

  // For the game's in-process stand-in: scenarios switch the earning rules as they run.
  void setEarningRules(bool on) { wallets_.setEarningRules(on); }

  // The session behind a token; NotAuthenticated for an unknown or expired one.
  Result<SessionRecord> verifySession(std::string_view session);
  // ServiceUnavailable when the store does not answer or its latest write failed.
  Result<Done> health();
  // One small durable write, so health() also learns of a full disk while no player writes.
  Result<Done> probeWrite();
  // The store itself, for what the routes keep there beside the rules (console sessions).
  Storage& store() { return storage_; }
  // Whether the store's latest fault came after its latest write.
  bool storeFailing() { return storage_.storeHealth().writesFailing(); }
  // Storage transactions failed in the database since start.
  std::uint64_t storageFaults() { return storage_.storeHealth().faults(); }
  // Deletes expired sessions and full call buckets (a bounded amount per call); how many went.
  Result<std::int64_t> deleteExpired();
  // The store's shared call limits; null when the store counts for one process only.
  CallBuckets* callBuckets() { return storage_.callBuckets(); }
  const TitleRegistry& titles() const { return titles_; }
  // Where the calls that hash a password run best (Accounts::hashPool).
  HashPool& hashPool() { return accounts_.hashPool(); }

 private:
  struct Caller {
    SessionRecord session;
    const Title* title;
  };
  Result<Caller> caller(std::string_view session);
  Result<const Title*> titleOfPlayer(const std::string& playerId);
  // What the title's verified videos ask of a credit.
  Result<CreditVerification> verificationOf(const Title& title, const std::string& code,
                                            std::int64_t amount);
  // The payout with its item's tier and its player's review summary; `summaries` keeps those
  // of players seen already in one listing.
  Result<PayoutView> viewOf(PayoutRecord payout, std::map<std::string, ReviewSummary>& summaries);

  Storage& storage_;
  const TitleRegistry& titles_;
  const Clock& clock_;
  Sessions sessions_;
  Accounts accounts_;
  Wallets wallets_;
  Purchases purchases_;
  Payouts payouts_;
  PayoutReview review_;
  RewardKeys rewardKeys_;
  PartnerPostbackOptions partners_;
  SettingsCache settings_;
};

}  // namespace hilo::server
