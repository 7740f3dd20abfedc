// Scene content of the start-up gate: its own scenes, and the pieces other scenes hold (the
// connection watch, the country tier, the IP locater, the location and permission pages).
#pragma once

#include <string>

#include "engine/Scene.h"

namespace hilo::scenes {

void buildNoConnectionScene(engine::Scene& scene);
void buildRootedDeviceScene(engine::Scene& scene);
void buildCheatingDetectedScene(engine::Scene& scene);

// Every scene that must not run offline holds one.
void addConnectionWatch(engine::Scene& scene);
// Settles the country tier; the home scene holds it, before any payout scene is reached.
void addCountryTierFinder(engine::Scene& scene);
// Every scene whose controllers read the player's country from it holds one.
void addIpAddressLocater(engine::Scene& scene);
// The location and permission request pages and the coordinates of payout requests.
void addLocationPages(engine::Scene& scene, engine::GameObject* canvas);

// Points the scene's probe, geolocation and payout addresses at the services under `base` (a URL
// such as http://127.0.0.1:8670), where hilo-server serves /probe, /geo and the payout forms.
void pointServicesAt(engine::Scene& scene, const std::string& base);

}  // namespace hilo::scenes
