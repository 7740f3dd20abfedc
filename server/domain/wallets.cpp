/*
 * Applies credits, debits and admin grants to players' balances. add and subtract pack their
 * arguments into a Change; change hands it to once with the idempotency key, and apply checks it
 * and has storage write the delta. With the earning rules on, a credit that may be paying for a
 * verified video first tries to spend a view; without one it must fit under the ceiling from
 * creditCeiling. Refusals by the rules go through refuse, which records a signal. grant skips the
 * rules and the key and sets the balance directly.
 */
#include "server/domain/wallets.h"

#include <algorithm>
#include <limits>

#include "server/domain/idempotency.h"

namespace hilo::server {

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();

}  // namespace

// The first function turns a WriteOutcome into the answer, the second makes the change. apply
// passes keyed on, so storage gets it in the same call as the delta.
Result<CurrencyAnswer> Wallets::change(const Change& c, std::string_view key) {
  return once<CurrencyAnswer>(
      storage_, c.playerId, key, c.subtract ? reason::kSubtract : reason::kAdd,
      [&](const WriteOutcome& o) {
        return CurrencyAnswer{c.code, o.balance};
      },
      [&](const KeyedWrite* keyed) { return apply(c, keyed); }, clock_.now());
}

Result<CurrencyAnswer> Wallets::apply(const Change& c, const KeyedWrite* keyed) {
  if (c.amount < 0 || c.amount > kMax)
    return fail(ErrorCode::InvalidRequest, "amount must be 0 to 2147483647");
  if (!c.title.hasCurrency(c.code))
    return fail(ErrorCode::CurrencyNotFound, "the title defines no currency " + c.code);
  // Answered before the rules are looked at, so 0 is not refused by them. The at below finds its
  // code: balances fills in every currency of the title, and the code was checked above.
  if (c.amount == 0) {
    auto all = balances(c.title, c.playerId);
    if (!all) return all.error();
    return CurrencyAnswer{c.code, all->at(c.code)};
  }
  if (earningRules_ && c.subtract && c.title.debits.count(c.code) == 0)
    return refuse(c, "the game debits no " + c.code);
  const CreditVerification& verification = c.verification;
  std::optional<CreditCeiling> ceiling;
  std::optional<ViewClaim> claim;
  const bool reduced = verification.share.perHour > 0 || verification.share.start > 0;
  if (earningRules_ && !c.subtract) {
    if (!verification.paying.empty()) {
      claim.emplace();
      for (const auto* f : verification.paying) claim->features.emplace_back(f->name);
      claim->notBefore = clock_.now() - verification.windowSeconds;
    }
    // With a view to spend only the amount counts here; the bucket is for credits without.
    auto limit = creditCeiling(c, claim ? VerifiedShare{} : verification.share);
    if (!limit) return limit.error();
    ceiling = *limit;
  }
  const std::int64_t delta = c.subtract ? -c.amount : c.amount;
  // Tries the delta and, after CurrencyNotFound, opens the balance and tries once more. With ST
  // opening at 10, a first credit of 5 answers 15.
  auto write = [&](const CreditCeiling* under, const ViewClaim* spending) {
    auto apply = [&] {
      return storage_.applyDelta(c.playerId, c.code, delta,
                                 c.subtract ? reason::kSubtract : reason::kAdd, clock_.now(), keyed,
                                 under, spending);
    };
    auto balance = apply();
    if (!balance && balance.error().code == ErrorCode::CurrencyNotFound) {
      // The title gained this currency after the account was made.
      auto opened =
          storage_.openBalance(c.playerId, c.code, c.title.currencies.at(c.code), clock_.now());
      if (!opened) return Result<std::int32_t>(opened.error());
      balance = apply();
    }
    return balance;
  };
  // Empty means no write has settled the change yet; the Result inside holds the balance or the
  // final error.
  std::optional<Result<std::int32_t>> balance;
  if (claim) {
    // A confirmed view pays outside the bucket, which no longer carries the verified videos.
    balance.emplace(write(nullptr, &*claim));
    // Only CreditRefused falls back to the ceiling, and without a signal; any other error stands.
    if (!*balance && balance->error().code == ErrorCode::CreditRefused) balance.reset();
  }
  if (claim && !balance && reduced) {
    // The earlier ceiling left the share out because a view was to pay; without a view the reduced
    // allowance applies.
    auto limit = creditCeiling(c, verification.share);
    if (!limit) return limit.error();
    ceiling = *limit;
  }
  // Debits, and credits with the rules off, have no ceiling and pass null.
  if (!balance) balance.emplace(write(ceiling ? &*ceiling : nullptr, nullptr));
  if (!*balance) {
    if (balance->error().code == ErrorCode::CreditRefused)
      return refuse(c, balance->error().message);
    return balance->error();
  }
  return CurrencyAnswer{c.code, **balance};
}

Result<CreditCeiling> Wallets::creditCeiling(const Change& c, const VerifiedShare& share) {
  auto rule = c.title.earning.find(c.code);
  if (rule == c.title.earning.end()) return refuse(c, "the game credits no " + c.code);
  if (!rule->second.allows(c.amount))
    return refuse(c, "the game credits no " + c.code + " of that amount");
  if (rule->second.tierOfCaller && c.callerCountry) {
    // The tier is the server's to say: the one the caller's address lies in.
    const int tier = c.title.countryTiers.tierOf(*c.callerCountry);
    // The amount itself is the tier: a caller in tier 2 may be credited 2 and nothing else.
    if (c.amount != tier)
      return refuse(c, "the caller's address is in tier " + std::to_string(tier) + " (country " +
                           (c.callerCountry->empty() ? "unknown" : *c.callerCountry) + "), not " +
                           std::to_string(c.amount));
  }
  EarnRule left = rule->second;
  if (share.perHour > 0 || share.start > 0) {
    // A rule of 10 an hour with a share of 4 leaves 6; a share of 10 or more refuses the credit
    // below.
    left.perHour -= share.perHour;
    left.start = std::max(0.0, left.start - share.start);
    // Every credit of the code comes from verified videos: none passes without a view.
    if (left.perHour <= 0) return refuse(c, "the credit needs a verified view of its video");
  }
  UnixSeconds accountCreated = c.accountCreated;
  // 0 stands for unknown. The account is read only here, once the checks that need no storage have
  // passed.
  if (accountCreated == 0) {
    auto account = storage_.findAccount(c.playerId);
    if (!account) return account.error();
    if (!account->has_value()) return fail(ErrorCode::AccountNotFound, "no such player");
    accountCreated = (*account)->created;
  }
  return left.ceiling(accountCreated);
}

Error Wallets::refuse(const Change& c, const std::string& why) {
  // The refusal stands even when the signal cannot be kept: nothing was changed.
  (void)storage_.insertSignal({0, c.playerId,
                               std::string(c.subtract ? "currency/subtract " : "currency/add ") +
                                   c.code + " " + std::to_string(c.amount),
                               why, clock_.now()});
  return fail(ErrorCode::CreditRefused, why);
}

Result<CurrencyAnswer> Wallets::add(const Title& title, const std::string& playerId,
                                    UnixSeconds accountCreated, const std::string& code,
                                    std::int64_t amount, std::string_view key,
                                    const std::optional<std::string>& callerCountry,
                                    const CreditVerification& verification) {
  // The Change holds references to the arguments and must not outlive this call.
  return change({title, playerId, accountCreated, code, amount, false, callerCountry, verification},
                key);
}

Result<CurrencyAnswer> Wallets::subtract(const Title& title, const std::string& playerId,
                                         const std::string& code, std::int64_t amount,
                                         std::string_view key) {
  // A debit has no country or verification, yet Change needs objects to refer to. The 0 passed as
  // accountCreated is not used, as only credits reach creditCeiling.
  static const std::optional<std::string> nowhere;
  static const CreditVerification none;
  return change({title, playerId, 0, code, amount, true, nowhere, none}, key);
}

Result<Balances> Wallets::balances(const Title& title, const std::string& playerId) {
  auto stored = storage_.balances(playerId);
  if (!stored) return stored.error();
  Balances out;
  // Walking the title's codes leaves out stored balances of codes it does not define.
  for (const auto& [code, opening] : title.currencies) {
    auto it = stored->find(code);
    out[code] = it == stored->end() ? opening : it->second;
  }
  return out;
}

Result<CurrencyAnswer> Wallets::grant(const Title& title, const std::string& playerId,
                                      const std::string& code, std::int64_t balance,
                                      const AuditEntry* audit) {
  // Checked before the cast to int32 below, which could change a larger value. Negative balances
  // are allowed.
  if (balance < kMin || balance > kMax)
    return fail(ErrorCode::BalanceOutOfRange, "a balance must fit in 32 bits");
  if (!title.hasCurrency(code))
    return fail(ErrorCode::CurrencyNotFound, "the title defines no currency " + code);
  auto set = storage_.setBalance(playerId, code, static_cast<std::int32_t>(balance),
                                 reason::kAdminGrant, clock_.now(), audit);
  if (!set) return set.error();
  return CurrencyAnswer{code, *set};
}

}  // namespace hilo::server
