// A headless app: the real engine, scenes and controllers over simulated services. A fresh SimApp
// is a fresh install; start() is a fresh run that keeps the store and the device.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ConfiguredValue.h"
#include "engine/Engine.h"
#include "platform/Services.h"
#include "services/ClientServices.h"
#include "sim/MemoryBackend.h"
#include "sim/MemoryCredentials.h"
#include "sim/MemoryStore.h"
#include "sim/SimAds.h"
#include "sim/SimHttp.h"
#include "sim/SimServices.h"

namespace hilo::sim {

struct ConfigValue : engine::ConfiguredValue {
  int line = 0;  // of the scenario's `config` line
};

class SimApp {
 public:
  static constexpr double kFrame = 1.0 / 60.0;

  SimApp();
  ~SimApp();

  EventLog events;
  MemoryStore store;
  MemoryCredentials credentials;
  SimLog log{events};
  SimClock clock;
  SimDevice device{events};
  SimOutput output{events};
  MemoryBackend backend{clock, events};
  SimHttp http{events};
  SimAds ads{events};
  services::ClientServices client{{store, log, clock, device, http, backend, ads, credentials,
                                   [this] { return backend.session(); }}};
  services::StoreOutbox& outbox = client.outbox();
  platform::Services& services = client.services();

  std::optional<std::uint64_t> seed;
  engine::Reachability network = engine::Reachability::Local;
  std::deque<int> dice;  // scripted faces of the next dice; 0 = no marker enters
  std::vector<ConfigValue> configs;
  std::vector<std::string> configErrors;  // "LINE: message" of configured values that failed
  std::map<std::string, std::string, std::less<>> texts;  // the title's wording (`text` lines)

  // Starts a fresh run in `scene` (the start scene when empty). False when no such scene exists.
  bool start(const std::string& scene = {});
  // Starts a fresh run in `scene` already logged in as the device account (creating it), its
  // player id stored under "SavePlayfabId" as the device login does. Empty on success, else why.
  std::string startLoggedIn(const std::string& scene);
  bool started() const { return engine_ != nullptr; }
  engine::Engine& engine() { return *engine_; }
  engine::Scene* scene() const { return engine_ ? engine_->scene() : nullptr; }

  void frames(int n);
  void wait(double seconds);
  // Every clock moves by `seconds`; game time does not.
  void passTime(double seconds) { clock.advance(seconds); }

  // The dice controller's trigger volume takes an entry of a collider with this tag.
  bool enterTrigger(const std::string& tag);
  void applySeed();

  // The side-marker tag that the face map turns into `face`.
  static std::string tagForFace(int face);

  // The die the player sees (the newest one not being destroyed), or null.
  engine::GameObject* currentDie() const;
  // The colour number of a die's body, 1..15; 0 when its body has none of the table's colours.
  static int dieColour(const engine::GameObject& die);
  // The colour number the die before the current one had when the current one was thrown;
  // empty when the current one is the first of its scene.
  std::optional<int> previousDieColour;

 private:
  struct ScriptedEntry {
    engine::GameObject* die;
    double due;
    int face;
  };
  // A fresh engine with the scenes registered; false when `name` is not one of them.
  bool prepare(const std::string& name);
  void load(const std::string& name);
  void applyConfig(engine::Scene& scene);
  void applyConfig(const std::vector<engine::Behaviour*>& behaviours);
  void onInstantiate(engine::GameObject& root);
  void deliverScriptedEntries();

  std::unique_ptr<engine::Engine> engine_;
  std::vector<ScriptedEntry> scripted_;
};

}  // namespace hilo::sim
