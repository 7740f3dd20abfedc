/*
 * Runs an endless coroutine that calls the outbox's resend before its first wait, so kept requests
 * need not sit through a first 30 s.
 */
#include "payout/KeptRequestsScript.h"

#include "engine/Runtime.h"
#include "platform/Outbox.h"
#include "platform/Services.h"

namespace hilo::game {

void KeptRequestsScript::start() {
  startTask("ResendKeptRequests", ResendKeptRequests());
}

engine::Task KeptRequestsScript::ResendKeptRequests() {
  for (;;) {
    engine().services().outbox.resend();
    co_await engine::seconds(kResendPeriod);
  }
}

}  // namespace hilo::game
