#include "startup/StartSceneScript.h"

#include "engine/Runtime.h"

namespace hilo::game {

void StartSceneScript::start() {
  engine().setTargetFrameRate(60);
  readDeviceId();
  startTask("checkInternetConnection", checkInternetConnection());
}

void StartSceneScript::AndroidIdLogInOnStart() {
  sendLogin([this](const platform::BackendError& e) { OnLoginFailure(e); });
}

void StartSceneScript::OnLoginFailure(const platform::BackendError& error) {
  logLoginFailure(error);
  // Sent again at once, without limit: the start scene has no other way on.
  AndroidIdLogInOnStart();
}

void StartSceneScript::describe(engine::FieldTable& f) {
  DeviceLoginScript::describe(f);
  HILO_HANDLER(f, AndroidIdLogInOnStart);
}

}  // namespace hilo::game
