// The start scene: the frame rate, the device identifier, the connectivity probe loop and the
// device login that leads to the home scene.
#pragma once

#include "startup/Connectivity.h"

namespace hilo::game {

class StartSceneScript : public DeviceLoginScript {
 public:
  HILO_BEHAVIOUR(StartSceneScript)

  void start() override;

  // Sends loginWithDeviceId; every passing first probe and every failed login send one.
  void AndroidIdLogInOnStart();

 protected:
  void describe(engine::FieldTable& f) override;

 private:
  engine::Task checkInternetConnection() {
    return probeLoop([this] { AndroidIdLogInOnStart(); });
  }
  void OnLoginFailure(const platform::BackendError& error);
  void sendLoginNow();
  engine::Task resendAfter(double wait);
};

}  // namespace hilo::game
