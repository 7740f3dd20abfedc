// The no-connection scene's reconnect button: waits for a passing probe, logs the device in
// again and returns to the home scene.
#pragma once

#include "startup/Connectivity.h"

namespace hilo::game {

class ReconnectScript : public DeviceLoginScript {
 public:
  HILO_BEHAVIOUR(ReconnectScript)

  void start() override;

  void ReconncetButton();
  void Reconnect();

  engine::GameObject* Screen_Guard = nullptr;

 protected:
  void describe(engine::FieldTable& f) override;

 private:
  engine::Task checkInternetConnection() {
    return probeLoop([this] { Reconnect(); });
  }
};

}  // namespace hilo::game
