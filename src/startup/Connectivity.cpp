#include "startup/Connectivity.h"

#include "engine/Behaviour.h"
#include "engine/Runtime.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/Store.h"
#include "shared/StoreKeys.h"

namespace hilo::game {

void logInfo(const engine::Behaviour& owner, std::string_view line) {
  owner.engine().services().log.info(line);
}

void logWarning(const engine::Behaviour& owner, std::string_view line) {
  owner.engine().services().log.warning(line);
}

engine::Pending<platform::HttpGetResult> httpGet(const engine::Behaviour& owner, std::string url) {
  engine::Pending<platform::HttpGetResult> pending;
  owner.engine().services().http.get(
      owner.lifetime(), std::move(url),
      [pending](const platform::HttpGetResult& r) mutable { pending.complete(r); });
  return pending;
}

engine::Task runProbeLoop(engine::Behaviour& owner, ProbeLoop loop) {
  if (loop.firstWait > 0) co_await engine::seconds(loop.firstWait);
  for (;;) {
    const platform::HttpGetResult first = co_await httpGet(owner, loop.address);
    logInfo(owner, std::to_string(first.bytes));
    if (probePassed(first, loop.threshold)) {
      logInfo(owner, "Connected");
      if (loop.onFirstGetPassed) loop.onFirstGetPassed();
    } else {
      logInfo(owner, "Trying Again For Getting Connection");
      const platform::HttpGetResult second = co_await httpGet(owner, loop.address);
      logInfo(owner, std::to_string(second.bytes));
      if (probePassed(second, loop.threshold)) {
        logInfo(owner, "Connected");
      } else {
        logInfo(owner, "Again No connection");
        owner.engine().loadScene(kNoConnectionScene);
        logInfo(owner, "No connection");
      }
    }
    if (loop.pause > 0) co_await engine::seconds(loop.pause);
  }
}

void sendDeviceLogin(engine::Behaviour& owner, const std::string& titleId,
                     const std::string& deviceId, platform::OnFailure failure) {
  auto& backend = owner.engine().services().backend;
  backend.setTitleId(titleId);
  backend.loginWithDeviceId(
      owner.lifetime(), deviceId, true,
      [&owner](const platform::LoginResult& r) {
        logInfo(owner, "Successfully login");
        owner.engine().services().store.setText(keys::kPlayerId, r.playerId);
        owner.engine().loadScene(kHomeScene);
      },
      std::move(failure));
}

void DeviceLoginScript::readDeviceId() {
  androidId = engine().services().device.deviceId();
}

engine::Task DeviceLoginScript::probeLoop(std::function<void()> onPass) {
  return runProbeLoop(*this,
                      {connectivityProbeAddress, kStartProbeThreshold, 0.1, 0, std::move(onPass)});
}

void DeviceLoginScript::logLoginFailure(const platform::BackendError& error) {
  logWarning(*this, "Login Failed");
  logInfo(*this, "loginWithDeviceId failed: " + error.code);
}

void DeviceLoginScript::describe(engine::FieldTable& f) {
  HILO_FIELD(f, androidId);
  HILO_FIELD(f, connectivityProbeAddress);
  HILO_FIELD(f, titleId);
}

}  // namespace hilo::game
