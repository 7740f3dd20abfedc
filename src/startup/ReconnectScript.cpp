#include "startup/ReconnectScript.h"

#include "engine/Runtime.h"
#include "platform/Ads.h"
#include "platform/Services.h"

namespace hilo::game {

void ReconnectScript::start() {
  if (Screen_Guard) Screen_Guard->setActive(false);
  readDeviceId();
  engine().services().ads.hideBanner();
}

void ReconnectScript::ReconncetButton() {
  if (Screen_Guard) Screen_Guard->setActive(true);
  // A second press starts a second loop beside the first.
  startTask("checkInternetConnection", checkInternetConnection());
}

void ReconnectScript::Reconnect() {
  // A failure is only logged: the running probe loop sends the next login once its back-off
  // ran out (the first at once, then 0.1 s doubling to 5 s).
  if (backingOff()) return;
  sendLogin([this](const platform::BackendError& e) {
    logLoginFailure(e);
    loginFailed();
  });
}

void ReconnectScript::describe(engine::FieldTable& f) {
  HILO_FIELD(f, Screen_Guard);
  DeviceLoginScript::describe(f);
  HILO_HANDLER(f, ReconncetButton);
}

}  // namespace hilo::game
