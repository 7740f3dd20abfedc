#include "scenes/Scenes.h"

#include "payout/KeptRequestsScript.h"
#include "scenes/Build.h"
#include "scenes/StartupParts.h"

namespace hilo::scenes {

void registerScenes(engine::Engine& engine) {
  engine.registerScene(kStartScene, buildStartScene);
  engine.registerScene("HomeScene", [](engine::Scene& s) {
    buildHomeScene(s);
    // The start-up gate's pieces: the watch, the tier before any payout, the location pages.
    addConnectionWatch(s);
    addCountryTierFinder(s);
    addLocationPages(s, s.findByName("Canvas"));
    controller<game::KeptRequestsScript>(s, "KeptRequests");  // payout requests not yet taken
  });
  engine.registerScene("PayoutScene", [](engine::Scene& s) {
    buildPayoutScene(s);
    // It buys with coins and posts payouts: the watch; the forms send the country and the
    // coordinates; kept payout requests go again from here too.
    addConnectionWatch(s);
    addIpAddressLocater(s);
    addLocationPages(s, s.findByName("Canvas"));
    controller<game::KeptRequestsScript>(s, "KeptRequests");
  });
  engine.registerScene("GameScene", [](engine::Scene& s) {
    buildGameScene(s);
    addConnectionWatch(s);
    addIpAddressLocater(s);  // the affiliate and install offers read the country code
  });
  engine.registerScene("HelpScene", [](engine::Scene& s) {
    buildHelpScene(s);
    addConnectionWatch(s);
  });
  engine.registerScene("NoConnectionScene", buildNoConnectionScene);
  engine.registerScene("RootedDeviceScene", buildRootedDeviceScene);
  engine.registerScene("CheatingDetectedScene", buildCheatingDetectedScene);
  engine.registerScene("AuthenticationScene", buildAuthenticationScene);
}

}  // namespace hilo::scenes
