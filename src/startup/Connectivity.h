// The steps the start scene, the connection watch and the reconnect button share: HTTP GETs as
// awaitables, the connectivity probe loop and the device login.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "engine/Behaviour.h"
#include "engine/Task.h"
#include "platform/Backend.h"
#include "platform/Http.h"

namespace hilo::game {

inline constexpr const char* kNoConnectionScene = "NoConnectionScene";
inline constexpr const char* kHomeScene = "HomeScene";
// A probe passes only above these body sizes: at start-up and reconnect, and in the watch.
inline constexpr std::size_t kStartProbeThreshold = 4000;
inline constexpr std::size_t kWatchProbeThreshold = 5000;

// A GET made for `owner`; completes on the main thread with the result. Without an HTTP service
// it never completes, so a loop that awaits it waits instead of spinning.
engine::Pending<platform::HttpGetResult> httpGet(const engine::Behaviour& owner, std::string url);

// Only a complete 2xx answer counts, so a broken transfer or an error page never passes.
inline bool probePassed(const platform::HttpGetResult& r, std::size_t threshold) {
  return r.ok && r.bytes > threshold;
}

struct ProbeLoop {
  std::string address;
  std::size_t threshold = kStartProbeThreshold;
  double firstWait = 0;                    // before the first pass
  double pause = 0;                        // after each pass; 0: the next starts at once
  std::function<void()> onFirstGetPassed;  // a pass whose first GET passed
  std::function<void()> onPassed;          // any pass, on its first GET or its retry
};

// Passes of a GET and, when it fails, one retry; both failing loads the no-connection scene.
// Never ends by itself: it ends with its owner.
engine::Task runProbeLoop(engine::Behaviour& owner, ProbeLoop loop);

// loginWithDeviceId as the start scene and the reconnect button send it.
void sendDeviceLogin(engine::Behaviour& owner, const std::string& titleId,
                     const std::string& deviceId, platform::OnFailure failure);

// The wait before the re-send that follows the `failures`-th failed login in a row: the first
// re-send goes at once, later ones wait 0.1 s doubling to at most 5 s, spread by `jitter` (0..1)
// over 80-120 % so that many clients do not come back in step.
double loginBackoff(int failures, double jitter);

void logInfo(const engine::Behaviour& owner, std::string_view line);
void logWarning(const engine::Behaviour& owner, std::string_view line);

// A controller that logs the device in after a passing probe: the start scene and the
// no-connection scene's reconnect.
class DeviceLoginScript : public engine::Behaviour {
 public:
  std::string androidId;
  // Configured values.
  std::string connectivityProbeAddress;
  std::string titleId;

 protected:
  void readDeviceId();
  // The start scene's probe loop; `onPass` runs for each pass whose first GET passed.
  engine::Task probeLoop(std::function<void()> onPass);
  void sendLogin(platform::OnFailure failure) {
    sendDeviceLogin(*this, titleId, androidId, failure);
  }
  // "Login Failed" and the backend's code.
  void logLoginFailure(const platform::BackendError& error);
  // Counts a failed login; returns the wait before the next one may go (loginBackoff).
  double loginFailed();
  // A failed login's back-off has not run out yet.
  bool backingOff() const;
  int loginFailures_ = 0;
  double loginNotBefore_ = 0;  // game time
  void describe(engine::FieldTable& f) override;
};

}  // namespace hilo::game
