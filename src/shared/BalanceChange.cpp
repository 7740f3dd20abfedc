#include "shared/BalanceChange.h"

#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "engine/FieldTable.h"
#include "engine/Runtime.h"
#include "platform/Log.h"
#include "platform/Outbox.h"
#include "platform/Services.h"
#include "shared/DiceHub.h"

namespace hilo::shared {

namespace {

// The error code of a call that got no answer at all.
constexpr const char* kNoAnswer = "ConnectionFailed";

void logFailure(engine::Runtime& engine, std::string_view call, const platform::BackendError& e) {
  engine.services().log.warning(std::string(call) + " failed: " + e.code);
}

void showDelivered(engine::Runtime& engine, std::string_view code, int balance) {
  if (auto* scene = engine.scene())
    for (auto* shower : activeImplementers<BalanceShower>(*scene))
      shower->balanceDelivered(code, balance);
}

}  // namespace

void changeBalance(engine::Behaviour& owner, std::string_view code, int amount,
                   BalanceAnswer answer) {
  auto& engine = owner.engine();
  auto services = engine.services();
  const bool add = amount >= 0;
  // Sent with a key; a change that gets no answer at all is kept in the store and goes again
  // with that key once the backend answers, and the backend makes it once.
  const std::string key =
      services.outbox.hold(platform::kBalanceRequest, "currency",
                           {{"code", std::string(code)}, {"amount", std::to_string(amount)}});
  // The outcome reaches the outbox even when the owner is gone; the owner's answer only while
  // it lives.
  auto life = std::make_shared<platform::Lifetime>();
  auto ok = [&engine, key, life, owner = owner.lifetime(), code = std::string(code),
             answer = std::move(answer)](const platform::CurrencyResult& r) {
    engine.services().outbox.release(key, true);
    resendKept(engine);  // the backend answers again: changes kept earlier follow
    if (owner.expired())
      showDelivered(engine, code, r.balance);
    else if (answer)
      answer(r);
  };
  auto fail = [&engine, key, life, owner = owner.lifetime(),
               call = std::string(add ? "addCurrency " : "subtractCurrency ") +
                      std::string(code)](const platform::BackendError& e) {
    engine.services().outbox.release(key, e.code != kNoAnswer);
    if (!owner.expired()) logFailure(engine, call, e);
  };
  if (key.empty()) {
    if (add)
      services.backend.addCurrency(owner.lifetime(), std::string(code), amount, ok, fail);
    else
      services.backend.subtractCurrency(owner.lifetime(), std::string(code), -amount, ok, fail);
    return;
  }
  services.backend.changeCurrencyOnce(life->token(), std::string(code), amount, key, ok, fail);
}

void resendKept(engine::Runtime& engine) {
  engine.services().outbox.resend(
      [&engine](const platform::KeptRequest& request, const platform::FormFields& answer) {
        if (request.kind != platform::kBalanceRequest) return;
        std::string code;
        std::optional<long long> balance;
        for (const auto& [name, value] : answer) {
          if (name == "code") code = value;
          if (name == "balance") balance = engine::parseInteger(value);
        }
        if (code.empty() || !balance || *balance < std::numeric_limits<int>::min() ||
            *balance > std::numeric_limits<int>::max())
          return;
        showDelivered(engine, code, static_cast<int>(*balance));
      });
}

void logFailure(const engine::Behaviour& owner, std::string_view call,
                const platform::BackendError& error) {
  logFailure(owner.engine(), call, error);
}

}  // namespace hilo::shared
