#include "server/domain/wallets.h"

#include <limits>

#include "server/domain/idempotency.h"

namespace hilo::server {

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();

}  // namespace

Result<CurrencyAnswer> Wallets::change(const Title& title, const std::string& playerId,
                                       UnixSeconds accountCreated, const std::string& code,
                                       std::int64_t amount, bool subtract, std::string_view key) {
  return once<CurrencyAnswer>(
      storage_, playerId, key, subtract ? reason::kSubtract : reason::kAdd,
      [&](const WriteOutcome& o) {
        return CurrencyAnswer{code, o.balance};
      },
      [&](const KeyedWrite* keyed) {
        return apply(title, playerId, accountCreated, code, amount, subtract, keyed);
      },
      clock_.now());
}

Result<CurrencyAnswer> Wallets::apply(const Title& title, const std::string& playerId,
                                      UnixSeconds accountCreated, const std::string& code,
                                      std::int64_t amount, bool subtract, const KeyedWrite* keyed) {
  if (amount < 0 || amount > kMax)
    return fail(ErrorCode::InvalidRequest, "amount must be 0 to 2147483647");
  if (!title.hasCurrency(code))
    return fail(ErrorCode::CurrencyNotFound, "the title defines no currency " + code);
  if (amount == 0) {
    auto all = balances(title, playerId);
    if (!all) return all.error();
    return CurrencyAnswer{code, all->at(code)};
  }
  std::optional<CreditCeiling> ceiling;
  if (earningRules_ && !subtract) {
    auto c = creditCeiling(title, playerId, accountCreated, code, amount);
    if (!c) return c.error();
    ceiling = *c;
  }
  const std::int64_t delta = subtract ? -amount : amount;
  auto write = [&] {
    return storage_.applyDelta(playerId, code, delta, subtract ? reason::kSubtract : reason::kAdd,
                               clock_.now(), keyed, ceiling ? &*ceiling : nullptr);
  };
  auto balance = write();
  if (!balance && balance.error().code == ErrorCode::CurrencyNotFound) {
    // The title gained this currency after the account was made.
    auto opened = storage_.openBalance(playerId, code, title.currencies.at(code), clock_.now());
    if (!opened) return opened.error();
    balance = write();
  }
  if (!balance) {
    if (balance.error().code == ErrorCode::CreditRefused)
      return refuse(playerId, code, amount, balance.error().message);
    return balance.error();
  }
  return CurrencyAnswer{code, *balance};
}

Result<CreditCeiling> Wallets::creditCeiling(const Title& title, const std::string& playerId,
                                             UnixSeconds accountCreated, const std::string& code,
                                             std::int64_t amount) {
  auto rule = title.earning.find(code);
  if (rule == title.earning.end())
    return refuse(playerId, code, amount, "the game credits no " + code);
  if (!rule->second.allows(amount))
    return refuse(playerId, code, amount, "the game credits no " + code + " of that amount");
  if (accountCreated == 0) {
    auto account = storage_.findAccount(playerId);
    if (!account) return account.error();
    if (!account->has_value()) return fail(ErrorCode::AccountNotFound, "no such player");
    accountCreated = (*account)->created;
  }
  return rule->second.ceiling(accountCreated);
}

Error Wallets::refuse(const std::string& playerId, const std::string& code, std::int64_t amount,
                      const std::string& why) {
  // The refusal stands even when the signal cannot be kept: nothing was credited.
  (void)storage_.insertSignal(
      {0, playerId, "currency/add " + code + " " + std::to_string(amount), why, clock_.now()});
  return fail(ErrorCode::CreditRefused, why);
}

Result<CurrencyAnswer> Wallets::add(const Title& title, const std::string& playerId,
                                    UnixSeconds accountCreated, const std::string& code,
                                    std::int64_t amount, std::string_view key) {
  return change(title, playerId, accountCreated, code, amount, false, key);
}

Result<CurrencyAnswer> Wallets::subtract(const Title& title, const std::string& playerId,
                                         const std::string& code, std::int64_t amount,
                                         std::string_view key) {
  return change(title, playerId, 0, code, amount, true, key);
}

Result<Balances> Wallets::balances(const Title& title, const std::string& playerId) {
  auto stored = storage_.balances(playerId);
  if (!stored) return stored.error();
  Balances out;
  for (const auto& [code, opening] : title.currencies) {
    auto it = stored->find(code);
    out[code] = it == stored->end() ? opening : it->second;
  }
  return out;
}

Result<CurrencyAnswer> Wallets::grant(const Title& title, const std::string& playerId,
                                      const std::string& code, std::int64_t balance,
                                      const AuditEntry* audit) {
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
