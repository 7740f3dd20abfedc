// Sends the outbox's kept requests again when its scene starts and every 30 s while it is up,
// until each is delivered. The home scene and the payout scene hold one.
#pragma once

#include "engine/Behaviour.h"

namespace hilo::game {

class KeptRequestsScript : public engine::Behaviour {
 public:
  HILO_BEHAVIOUR(KeptRequestsScript)

  static constexpr double kResendPeriod = 30;

  void start() override;

 private:
  engine::Task ResendKeptRequests();
};

}  // namespace hilo::game
