/*
 * Builds the start-up screens from controllers and widgets. Each scene builder creates its
 * controllers first, because the buttons take their handlers from them, and then lays out pages,
 * texts and buttons under a parent. A controller that works with a page gets that page's address
 * in one of its fields once the page exists. Controllers start with the default service addresses;
 * pointServicesAt can later overwrite those fields, by name, in a scene that is already filled.
 */
#include "scenes/Build.h"
#include "scenes/Scenes.h"
#include "scenes/StartupParts.h"
#include "shared/ServiceAddresses.h"
#include "startup/DeviceIntegrityCheck.h"
#include "startup/EnableRequiredPermissionsScript.h"
#include "startup/ExitFromGameDueToCheatingIsDetected.h"
#include "startup/ExitFromGameDueToDeviceIsRooted.h"
#include "startup/ExitFromGameDueToNoConnection.h"
#include "startup/InternetConnectionCheck.h"
#include "startup/IpAddressLocater.h"
#include "startup/ReconnectScript.h"
#include "startup/StartSceneScript.h"
#include "startup/TurnOnLocationScript.h"
#include "startup/UserCountryTierFinderScript.h"
#include "startup/UserLocationScript.h"

namespace hilo::scenes {

namespace {

// The root of each full scene here: it has no parent and spans 1080 by 1920 units, the space in
// which the notices are placed.
GameObject& canvasOf(engine::Scene& s) {
  return page(s, nullptr, "Canvas", {0, 0, 1080, 1920, "", "canvas"});
}

// A notice with one exit button: the rooted-device and cheating-detected scenes.
template <class Exit>
void buildExitScene(engine::Scene& s, const char* title, const char* message) {
  // Exit must offer a handler named ExitFromGame, since the button below asks for it by that name.
  auto& exit = controller<Exit>(s, "ExitFromGame");
  GameObject& canvas = canvasOf(s);
  // Numbers are x, top, width and height, relative to the parent. The dialog starts at 90 and is
  // 900 wide, leaving 90 of the canvas's 1080 on the right; its button is centred likewise, 200 +
  // 500 + 200 = 900.
  auto& notice = page(s, &canvas, "Notice", {90, 560, 900, 760, "", "dialog"});
  text(s, &notice, "Title_Text", {40, 40, 820, 120, "", "title"}, title);
  text(s, &notice, "Message_Text", {40, 190, 820, 300}, message);
  button(s, &notice, "ExitFromGame_Button", {200, 560, 500, 140, "Exit"},
         exit.handler("ExitFromGame"));
}

}  // namespace

void buildStartScene(engine::Scene& s) {
  // The integrity checks come first, so that their scene wins over anything started later.
  controller<game::DeviceIntegrityCheck>(s, "DeviceIntegrityCheck");
  auto& start = controller<game::StartSceneScript>(s, "StartSceneScript");
  // pointServicesAt finds this field by its name, so renaming it means changing the string there
  // too.
  start.connectivityProbeAddress = defaults::kProbeAddress;
  start.titleId = defaults::kTitleId;
  GameObject& canvas = canvasOf(s);
  text(s, &canvas, "Title_Text", {90, 700, 900, 200, "", "title"}, "HiLo");
  text(s, &canvas, "Connecting_Text", {90, 940, 900, 100}, "Connecting...");
}

void buildNoConnectionScene(engine::Scene& s) {
  // Gets the same probe address and title ID as StartSceneScript, so both scenes work with the
  // same service and title.
  auto& reconnect = controller<game::ReconnectScript>(s, "ReconnectScript");
  reconnect.connectivityProbeAddress = defaults::kProbeAddress;
  reconnect.titleId = defaults::kTitleId;
  auto& exit = controller<game::ExitFromGameDueToNoConnection>(s, "ExitFromGameDueToNoConnection");
  GameObject& canvas = canvasOf(s);
  auto& notice = page(s, &canvas, "No_Connection_Page", {90, 560, 900, 800, "", "dialog"});
  text(s, &notice, "Title_Text", {40, 40, 820, 120, "", "title"}, "No internet connection");
  text(s, &notice, "Message_Text", {40, 190, 820, 200},
       "HiLo needs the internet. Check your connection and try again.");
  // The two buttons are stacked: this one ends at 430 + 140 = 570, the next runs from 600 to 740,
  // inside the page's height of 800.
  button(s, &notice, "Reconnect_Button", {200, 430, 500, 140, "Reconnect"},
         reconnect.handler("ReconncetButton"));
  button(s, &notice, "ExitFromGame_Button", {200, 600, 500, 140, "Exit", "secondary"},
         exit.handler("ExitFromGame"));
  // Over everything while a reconnect runs, so nothing can be pressed twice by accident.
  reconnect.Screen_Guard =
      &page(s, &canvas, "Screen_Guard", {0, 0, 1080, 1920, "Reconnecting...", "guard"});
}

void buildRootedDeviceScene(engine::Scene& s) {
  buildExitScene<game::ExitFromGameDueToDeviceIsRooted>(s, "Device not supported",
                                                        "HiLo cannot run on a rooted device.");
}

void buildCheatingDetectedScene(engine::Scene& s) {
  buildExitScene<game::ExitFromGameDueToCheatingIsDetected>(
      s, "Clock changed", "The device clock was set back. Set it right and start HiLo again.");
}

void addConnectionWatch(engine::Scene& s) {
  auto& watch = controller<game::InternetConnectionCheck>(s, "InternetConnectionCheck");
  watch.connectivityProbeAddress = defaults::kProbeAddress;
}

void addCountryTierFinder(engine::Scene& s) {
  auto& finder = controller<game::UserCountryTierFinderScript>(s, "UserCountryTierFinder");
  // The same field name and address as in IpAddressLocater, so one lookup in pointServicesAt moves
  // both.
  finder.OriginalJsonSite = defaults::kGeolocationAddress;
}

void addIpAddressLocater(engine::Scene& s) {
  auto& locater = controller<game::IpAddressLocater>(s, "IpAddressLocater");
  locater.OriginalJsonSite = defaults::kGeolocationAddress;
}

// The canvas comes from the caller, because these pages join a scene that has its own root.
void addLocationPages(engine::Scene& s, GameObject* canvas) {
  auto& location = controller<game::TurnOnLocationScript>(s, "TurnOnLocation");
  auto& permissions =
      controller<game::EnableRequiredPermissionsScript>(s, "EnableRequiredPermissions");
  controller<game::UserLocationScript>(s, "UserLocation");

  auto& on = page(s, canvas, "Turn_On_Location_Page", {90, 560, 900, 700, "", "dialog"});
  text(s, &on, "Turn_On_Location_Text", {40, 40, 820, 300},
       "Turn on your device's location to continue.");
  // Side by side with equal margins: 60 to 420, then 480 to 840, leaving 60 of the page's 900.
  button(s, &on, "Location_Ok_Button", {60, 480, 360, 140, "OK"}, location.handler("OkButton"));
  button(s, &on, "Location_Cancel_Button", {480, 480, 360, 140, "Cancel", "secondary"},
         location.handler("CancelButton"));
  // A plain pointer: the page has to stay alive for as long as the controller uses it.
  location.Turn_On_Location_Page = &on;

  auto& grant =
      page(s, canvas, "Enable_Required_Permissions_Page", {90, 560, 900, 700, "", "dialog"});
  text(s, &grant, "Enable_Required_Permissions_Text", {40, 40, 820, 300},
       "HiLo needs its permissions to pay you out. Grant them in the settings.");
  button(s, &grant, "GoToSettings_Button", {200, 480, 500, 140, "Open settings"},
         permissions.handler("GoToSettingsButton"));
  permissions.Enable_Required_Permissions_Page = &grant;
}

// Call this after the scene's controllers have been added, since it changes just the behaviours
// present now. `base` must not end in a slash, because the paths appended here bring their own.
void pointServicesAt(engine::Scene& s, const std::string& base) {
  const std::string local = defaults::kServerBase;
  for (auto* b : s.behaviours()) {
    // The lookup yields null for a behaviour without such a field, which is then left alone.
    if (auto* f = b->fields().field("connectivityProbeAddress")) f->set(base + "/probe");
    if (auto* f = b->fields().field("OriginalJsonSite")) f->set(base + "/geo");
    // Partner links that point at the local server's stand-in pages follow it.
    for (const auto& entry : b->fields().fields()) {
      // Other fields are not read: their value stays empty here and so fails the prefix test
      // below.
      const bool link = entry.name == "affiliateOfferLink" || entry.name.ends_with("PromotionLink");
      const std::string value = link ? entry.get() : std::string();
      // The slash belongs to the prefix so that a base ending in port 80 does not match a link to
      // port 8080. The path is kept with its slash: kServerBase + "/offer" becomes base +
      // "/offer".
      if (value.rfind(local + "/", 0) == 0) entry.set(base + value.substr(local.size()));
    }
    // Takes the bare base with no path added, unlike the probe and geolocation addresses.
    if (auto* f = b->fields().field("payoutEndpoint")) f->set(base);
  }
}

}  // namespace hilo::scenes
