// A change of one of the player's balances on the backend, with its answer and its logged
// failure: the one way a controller adds or takes currency.
#pragma once

#include <functional>
#include <string_view>

#include "engine/Behaviour.h"
#include "platform/Backend.h"

namespace hilo::shared {

using BalanceAnswer = std::function<void(const platform::CurrencyResult&)>;

// Adds `amount` of currency `code` for `owner` (a negative amount subtracts). `answer` gets the
// balance after the change; a failure is logged as "<call> <code> failed: <error>". Answers
// arriving after `owner` is gone are dropped.
void changeBalance(engine::Behaviour& owner, std::string_view code, int amount,
                   BalanceAnswer answer = {});

// A failed backend call's warning: "<call> failed: <error code>".
void logFailure(const engine::Behaviour& owner, std::string_view call,
                const platform::BackendError& error);

}  // namespace hilo::shared
