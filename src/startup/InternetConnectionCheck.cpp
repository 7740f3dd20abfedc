/*
 * Watches the connection through two tasks started together, one probing over HTTP and one polling
 * the engine's reachability; either can load the no-connection scene.
 */
#include "startup/InternetConnectionCheck.h"

#include "engine/Runtime.h"
#include "shared/BalanceChange.h"
#include "startup/Connectivity.h"

namespace hilo::game {

void InternetConnectionCheck::start() {
  startTask("checkInternetConnection", checkInternetConnection());
  startTask("checkInternetReachability", checkInternetReachability());
}

// The body must exceed the threshold: 5000 bytes fails, 5001 passes.
engine::Task InternetConnectionCheck::checkInternetConnection() {
  // The connection is back: balance changes and payout requests kept while it was gone follow.
  return runProbeLoop(*this,
                      {connectivityProbeAddress, kWatchProbeThreshold, 0, kPassPause, {}, [this] {
                         // Runs after each passing pass, by first GET or retry, not just after an
                         // outage.
                         shared::resendKept(engine());
                       }});
}

engine::Task InternetConnectionCheck::checkInternetReachability() {
  for (;;) {
    if (engine().reachability() == engine::Reachability::None)
      engine().loadScene(kNoConnectionScene);
    // The loop's one suspension point; without it the task would never yield.
    co_await engine::seconds(kReachabilityPeriod);
  }
}

void InternetConnectionCheck::describe(engine::FieldTable& f) {
  HILO_FIELD(f, connectivityProbeAddress);
}

}  // namespace hilo::game
