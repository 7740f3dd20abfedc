#include "scenes/Scenes.h"

#include "payout/KeptRequestsScript.h"
#include "scenes/Build.h"
#include "scenes/SceneTexts.h"
#include "scenes/StartupParts.h"

namespace hilo::scenes {

void registerScenes(engine::Engine& engine) {
  // Every scene takes the title's wording of its labels once its content is built.
  auto add = [&engine](std::string name, engine::Engine::SceneBuilder build) {
    engine.registerScene(std::move(name), [build = std::move(build)](engine::Scene& s) {
      build(s);
      applySceneTexts(s);
    });
  };
  add(kStartScene, buildStartScene);
  add("HomeScene", [](engine::Scene& s) {
    buildHomeScene(s);
    // The start-up gate's pieces: the watch, the tier before any payout, the location pages.
    addConnectionWatch(s);
    addCountryTierFinder(s);
    addLocationPages(s, s.findByName("Canvas"));
    controller<game::KeptRequestsScript>(s, "KeptRequests");  // payout requests not yet taken
  });
  add("PayoutScene", [](engine::Scene& s) {
    buildPayoutScene(s);
    // It buys with coins and posts payouts: the watch; the forms send the country and the
    // coordinates; kept payout requests go again from here too.
    addConnectionWatch(s);
    addIpAddressLocater(s);
    addLocationPages(s, s.findByName("Canvas"));
    controller<game::KeptRequestsScript>(s, "KeptRequests");
  });
  add("GameScene", [](engine::Scene& s) {
    buildGameScene(s);
    addConnectionWatch(s);
    addIpAddressLocater(s);  // the affiliate and install offers read the country code
  });
  add("HelpScene", [](engine::Scene& s) {
    buildHelpScene(s);
    addConnectionWatch(s);
  });
  add("NoConnectionScene", buildNoConnectionScene);
  add("RootedDeviceScene", buildRootedDeviceScene);
  add("CheatingDetectedScene", buildCheatingDetectedScene);
  add("AuthenticationScene", buildAuthenticationScene);
}

}  // namespace hilo::scenes
