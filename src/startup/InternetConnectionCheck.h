// The connection watch of every scene that must not run offline: a probe every 12 s and a
// reachability check every 2 s; either one sends the player to the no-connection scene.
#pragma once

#include <string>

#include "engine/Behaviour.h"

namespace hilo::game {

class InternetConnectionCheck : public engine::Behaviour {
 public:
  HILO_BEHAVIOUR(InternetConnectionCheck)

  static constexpr double kPassPause = 12;
  static constexpr double kReachabilityPeriod = 2;

  void start() override;

  // Configured value.
  std::string connectivityProbeAddress;

 protected:
  void describe(engine::FieldTable& f) override;

 private:
  engine::Task checkInternetConnection();
  engine::Task checkInternetReachability();
};

}  // namespace hilo::game
