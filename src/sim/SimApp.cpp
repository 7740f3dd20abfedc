#include "sim/SimApp.h"

#include <algorithm>

#include "game/DiceColorChangerScript.h"
#include "game/DiceController.h"
#include "scenes/Scenes.h"
#include "shared/StoreKeys.h"
#include "shared/Texts.h"

namespace hilo::sim {

SimApp::SimApp() {
  shared::setTexts({});
  // Answers reach the current run's next frame; a new run drops those of the old one.
  auto post = [this](std::function<void()> work) {
    if (engine_) engine_->post(std::move(work));
  };
  backend.post = post;
  http.post = post;
  ads.post = post;
  double t = 0;
  parseDateTime("2026-01-01T12:00:00", false, t);
  clock.utc = clock.local = t;
}

// The text table is the process's: each app starts from the defaults and leaves them behind.
SimApp::~SimApp() {
  shared::setTexts({});
}

std::string SimApp::tagForFace(int face) {
  for (int i = 1; i <= 6; ++i) {
    std::string tag = "DiceSide" + std::to_string(i);
    if (game::DiceController::faceForTag(tag) == face) return tag;
  }
  return {};
}

void SimApp::applySeed() {
  if (engine_ && seed) engine_->random().seed(*seed);
}

bool SimApp::prepare(const std::string& name) {
  engine_.reset();
  scripted_.clear();
  previousDieColour.reset();
  backend.signOut();  // the client library's session lives as long as one run
  outbox.forgetInFlight();
  engine_ = std::make_unique<engine::Engine>(services, output);
  scenes::registerScenes(*engine_);
  if (!engine_->hasScene(name)) return false;
  applySeed();
  engine_->setReachability(network);
  engine_->onSceneBuilt = [this](engine::Scene& s) { applyConfig(s); };
  engine_->onInstantiate = [this](engine::GameObject& root) { onInstantiate(root); };
  engine_->frameHooks.push_back([this] { deliverScriptedEntries(); });
  return true;
}

void SimApp::load(const std::string& name) {
  engine_->loadSceneNow(name);
  engine_->runStarts();
}

bool SimApp::start(const std::string& sceneName) {
  const std::string name = sceneName.empty() ? scenes::kStartScene : sceneName;
  if (!prepare(name)) return false;
  load(name);
  return true;
}

std::string SimApp::startLoggedIn(const std::string& sceneName) {
  if (!prepare(sceneName)) return "no scene named \"" + sceneName + "\"";
  auto player = backend.signInDevice(device.id);
  if (!player) return "the device login failed: " + player.error().message;
  store.setText(keys::kPlayerId, *player);
  load(sceneName);
  return {};
}

void SimApp::applyConfig(engine::Scene& scene) {
  applyConfig(scene.behaviours());
}

void SimApp::applyConfig(const std::vector<engine::Behaviour*>& behaviours) {
  for (const auto& c : configs)
    if (auto error = engine::applyConfiguredValue(c, behaviours))
      configErrors.push_back(std::to_string(c.line) + ": " + *error);
}

engine::GameObject* SimApp::currentDie() const {
  auto* s = scene();
  if (!s) return nullptr;
  engine::GameObject* die = nullptr;
  for (const auto& o : s->objects())
    if (o->tag() == "Cube" && !o->destroyed() && o->activeInHierarchy()) die = o.get();
  return die;
}

int SimApp::dieColour(const engine::GameObject& die) {
  const auto* renderer = die.get<engine::MeshRenderer>();
  constexpr auto body = game::DiceColorChangerScript::kBodyMaterial;
  if (!renderer || renderer->materials.size() <= body) return 0;
  return game::DiceColorChangerScript::numberOf(renderer->materials[body]);
}

void SimApp::onInstantiate(engine::GameObject& root) {
  // Configured values reach templates too (the die's bounds, say).
  applyConfig(root.scene().behavioursIn(root));
  if (root.tag() == "Cube") {
    // The die before this one is still there, on its way out, when the throw spawns this one.
    previousDieColour.reset();
    for (const auto& o : root.scene().objects())
      if (o.get() != &root && o->tag() == "Cube") previousDieColour = dieColour(*o);
  }
  if (root.tag() != "Cube" || dice.empty()) return;
  const int face = dice.front();
  dice.pop_front();
  // A scripted die reports exactly one marker; real physics stays silent for it.
  if (auto* rb = root.get<engine::RigidBody>()) rb->reportTriggers = false;
  scripted_.push_back({&root, engine_->time() + 1.0, face});
}

void SimApp::deliverScriptedEntries() {
  auto* s = scene();
  if (!s) return;
  const double now = engine_->time();
  std::vector<ScriptedEntry> due;
  std::erase_if(scripted_, [&](const ScriptedEntry& e) {
    if (now + 1e-6 < e.due) return false;
    due.push_back(e);
    return true;
  });
  for (const auto& e : due) {
    const bool alive = std::any_of(s->objects().begin(), s->objects().end(), [&](const auto& o) {
      return o.get() == e.die && !o->destroyed();
    });
    if (alive && e.face != 0) enterTrigger(tagForFace(e.face));
  }
}

bool SimApp::enterTrigger(const std::string& tag) {
  auto* s = scene();
  if (!s) return false;
  auto* dc = s->findObjectOfType<game::DiceController>();
  if (!dc) return false;
  const engine::Contact contact{nullptr, tag};
  for (auto& c : dc->object().components())
    if (auto* b = dynamic_cast<engine::Behaviour*>(c.get())) b->onTriggerEnter(contact);
  return true;
}

void SimApp::frames(int n) {
  for (int i = 0; i < n && engine_; ++i) {
    engine_->setReachability(network);
    engine_->frame(kFrame);
    clock.advance(kFrame);
  }
}

void SimApp::wait(double seconds) {
  // Whole frames: a wait of S runs the frames that fit in S (with a little slack for rounding).
  frames(static_cast<int>(seconds / kFrame + 1e-6));
}

}  // namespace hilo::sim
