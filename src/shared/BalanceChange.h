// A change of one of the player's balances on the backend, with its answer and its logged
// failure: the one way a controller adds or takes currency.
#pragma once

#include <functional>
#include <string_view>

#include "engine/Behaviour.h"
#include "platform/Backend.h"

namespace hilo::shared {

using BalanceAnswer = std::function<void(const platform::CurrencyResult&)>;

// A controller that shows the player's balances (a scene's coin and heart texts). It hears of
// the balances that changes return with nobody left to answer: a change whose caller's scene is
// gone, or one kept through an outage and sent again.
class BalanceShower {
 public:
  virtual ~BalanceShower() = default;
  virtual void balanceDelivered(std::string_view code, int balance) = 0;
};

// Adds `amount` of currency `code` for `owner` (a negative amount subtracts). `answer` gets the
// balance after the change; a failure is logged as "<call> <code> failed: <error>". An answer
// arriving after `owner` is gone goes to the current scene's balance showers instead.
void changeBalance(engine::Behaviour& owner, std::string_view code, int amount,
                   BalanceAnswer answer = {});

// Sends the kept changes and requests again; the balances their answers carry reach the balance
// showers of the scene current when each answer arrives.
void resendKept(engine::Runtime& engine);

// A failed backend call's warning: "<call> failed: <error code>".
void logFailure(const engine::Behaviour& owner, std::string_view call,
                const platform::BackendError& error);

}  // namespace hilo::shared
