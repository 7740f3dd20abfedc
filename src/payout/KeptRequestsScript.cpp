/*
 * Resends the outbox's kept requests as soon as the task runs, then again after each wait of
 * kResendPeriod.
 */
#include "payout/KeptRequestsScript.h"

#include "shared/BalanceChange.h"

namespace hilo::game {

void KeptRequestsScript::start() {
  startTask("ResendKeptRequests", ResendKeptRequests());
}

engine::Task KeptRequestsScript::ResendKeptRequests() {
  for (;;) {
    shared::resendKept(engine());
    co_await engine::seconds(kResendPeriod);
  }
}

}  // namespace hilo::game
