#include "shared/BalanceChange.h"

#include <memory>
#include <string>

#include "engine/Runtime.h"
#include "platform/Log.h"
#include "platform/Outbox.h"
#include "platform/Services.h"

namespace hilo::shared {

namespace {

// The error code of a call that got no answer at all.
constexpr const char* kNoAnswer = "ConnectionFailed";

void logFailure(engine::Runtime& engine, std::string_view call, const platform::BackendError& e) {
  engine.services().log.warning(std::string(call) + " failed: " + e.code);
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
  auto ok = [&engine, key, life, owner = owner.lifetime(),
             answer = std::move(answer)](const platform::CurrencyResult& r) {
    auto& outbox = engine.services().outbox;
    outbox.release(key, true);
    outbox.resend();  // the backend answers again: changes kept earlier follow
    if (answer && !owner.expired()) answer(r);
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

void logFailure(const engine::Behaviour& owner, std::string_view call,
                const platform::BackendError& error) {
  logFailure(owner.engine(), call, error);
}

}  // namespace hilo::shared
