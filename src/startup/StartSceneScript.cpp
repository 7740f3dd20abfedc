#include "startup/StartSceneScript.h"

#include "engine/Runtime.h"

namespace hilo::game {

void StartSceneScript::start() {
  engine().setTargetFrameRate(60);
  readDeviceId();
  startTask("checkInternetConnection", checkInternetConnection());
}

void StartSceneScript::AndroidIdLogInOnStart() {
  // Once a login failed, only the backed-off re-sends send it, so that a server that refuses
  // logins (or limits them) is not hammered by every passing probe.
  if (loginFailures_ > 0) return;
  sendLoginNow();
}

void StartSceneScript::sendLoginNow() {
  sendLogin([this](const platform::BackendError& e) { OnLoginFailure(e); });
}

void StartSceneScript::OnLoginFailure(const platform::BackendError& error) {
  logLoginFailure(error);
  // Sent again without limit, the start scene has no other way on: at once the first time,
  // then backing off. Failures while a re-send waits only lengthen the next wait.
  const double wait = loginFailed();
  if (taskRunning("loginResend")) return;
  if (wait <= 0) return sendLoginNow();
  startTask("loginResend", resendAfter(wait));
}

engine::Task StartSceneScript::resendAfter(double wait) {
  co_await engine::seconds(wait);
  sendLoginNow();
}

void StartSceneScript::describe(engine::FieldTable& f) {
  DeviceLoginScript::describe(f);
  HILO_HANDLER(f, AndroidIdLogInOnStart);
}

}  // namespace hilo::game
