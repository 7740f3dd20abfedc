/*
 * Turns callback-style HTTP into awaitable results and builds the probe loop on them. The loop
 * reports through the callbacks in ProbeLoop and never logs in by itself; a script's callback can
 * do that through sendDeviceLogin. Failed logins feed a back-off kept in game time, which scripts
 * can query before sending again.
 */
#include "startup/Connectivity.h"

#include <algorithm>

#include "engine/Behaviour.h"
#include "engine/Runtime.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/Store.h"
#include "shared/StoreKeys.h"

namespace hilo::game {

// At jitter 0.5 the factor is 1, so failures 1, 2, 3 and 4 give 0, 0.1, 0.2 and 0.4 s. Doubling
// stops once 5 s is reached, and the final min keeps jitter from exceeding it.
double loginBackoff(int failures, double jitter) {
  constexpr double kFirst = 0.1, kMost = 5;
  if (failures <= 1) return 0;
  double wait = kFirst;
  for (int i = 2; i < failures && wait < kMost; ++i) wait *= 2;
  return std::min(kMost, wait * (0.8 + 0.4 * std::clamp(jitter, 0.0, 1.0)));
}

void logInfo(const engine::Behaviour& owner, std::string_view line) {
  owner.engine().services().log.info(line);
}

void logWarning(const engine::Behaviour& owner, std::string_view line) {
  owner.engine().services().log.warning(line);
}

engine::Pending<platform::HttpGetResult> httpGet(const engine::Behaviour& owner, std::string url) {
  engine::Pending<platform::HttpGetResult> pending;
  // The callback completes its own copy of `pending` while the caller awaits the returned one, so
  // copies must share their state.
  owner.engine().services().http.get(
      owner.lifetime(), std::move(url),
      [pending](const platform::HttpGetResult& r) mutable { pending.complete(r); });
  return pending;
}

// `loop` is taken by value because the coroutine outlives the call that starts it. The threshold
// itself does not pass: at 4000, a body of 4000 bytes fails and 4001 passes.
engine::Task runProbeLoop(engine::Behaviour& owner, ProbeLoop loop) {
  if (loop.firstWait > 0) co_await engine::seconds(loop.firstWait);
  for (;;) {
    const platform::HttpGetResult first = co_await httpGet(owner, loop.address);
    logInfo(owner, std::to_string(first.bytes));
    if (probePassed(first, loop.threshold)) {
      logInfo(owner, "Connected");
      if (loop.onFirstGetPassed) loop.onFirstGetPassed();
      if (loop.onPassed) loop.onPassed();
    } else {
      logInfo(owner, "Trying Again For Getting Connection");
      const platform::HttpGetResult second = co_await httpGet(owner, loop.address);
      logInfo(owner, std::to_string(second.bytes));
      if (probePassed(second, loop.threshold)) {
        logInfo(owner, "Connected");
        // A pass won on the retry runs onPassed only, not onFirstGetPassed.
        if (loop.onPassed) loop.onPassed();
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
  // The success callback holds `owner` by reference, so it must not run after the owner is gone;
  // the lifetime token is passed for that. The player id is stored before the home scene is
  // loaded.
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

// Waits 0.1 s before the first pass and not at all between passes. `onPass` fills
// onFirstGetPassed, so a successful retry does not trigger it.
engine::Task DeviceLoginScript::probeLoop(std::function<void()> onPass) {
  return runProbeLoop(
      *this, {connectivityProbeAddress, kStartProbeThreshold, 0.1, 0, std::move(onPass), {}});
}

void DeviceLoginScript::logLoginFailure(const platform::BackendError& error) {
  logWarning(*this, "Login Failed");
  logInfo(*this, "loginWithDeviceId failed: " + error.code);
}

// The first failure gives a wait of 0, so loginNotBefore_ equals the current time and
// backingOff(), which compares strictly, is already false.
double DeviceLoginScript::loginFailed() {
  ++loginFailures_;
  const double wait = loginBackoff(loginFailures_, engine().random().value(0, 1));
  loginNotBefore_ = engine().time() + wait;
  return wait;
}

bool DeviceLoginScript::backingOff() const {
  return engine().time() < loginNotBefore_;
}

void DeviceLoginScript::describe(engine::FieldTable& f) {
  HILO_FIELD(f, androidId);
  HILO_FIELD(f, connectivityProbeAddress);
  HILO_FIELD(f, titleId);
}

}  // namespace hilo::game
