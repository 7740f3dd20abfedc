#include "shared/BalanceChange.h"

#include <string>

#include "engine/Runtime.h"
#include "platform/Log.h"
#include "platform/Services.h"

namespace hilo::shared {

namespace {

void logFailure(engine::Runtime& engine, std::string_view call, const platform::BackendError& e) {
  engine.services().log.warning(std::string(call) + " failed: " + e.code);
}

}  // namespace

void changeBalance(engine::Behaviour& owner, std::string_view code, int amount,
                   BalanceAnswer answer) {
  auto& engine = owner.engine();
  auto& backend = engine.services().backend;
  const bool add = amount >= 0;
  auto ok = [answer = std::move(answer)](const platform::CurrencyResult& r) {
    if (answer) answer(r);
  };
  auto fail = [&engine, call = std::string(add ? "addCurrency " : "subtractCurrency ") +
                               std::string(code)](const platform::BackendError& e) {
    logFailure(engine, call, e);
  };
  if (add)
    backend.addCurrency(owner.lifetime(), std::string(code), amount, ok, fail);
  else
    backend.subtractCurrency(owner.lifetime(), std::string(code), -amount, ok, fail);
}

void logFailure(const engine::Behaviour& owner, std::string_view call,
                const platform::BackendError& error) {
  logFailure(owner.engine(), call, error);
}

}  // namespace hilo::shared
