#include "startup/StartSceneScript.h"

#include "engine/Engine.h"

namespace hilo::game {

void StartSceneScript::start() {
  engine().targetFrameRate = 60;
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
  f.handler("AndroidIdLogInOnStart", [this] { AndroidIdLogInOnStart(); });
}

}  // namespace hilo::game
