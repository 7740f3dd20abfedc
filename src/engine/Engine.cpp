#include "engine/Engine.h"

#include "engine/Physics.h"
#include "platform/Log.h"

namespace hilo::engine {

Runtime::Runtime(platform::Services& services, Output& output)
    : services_(&services), output_(&output) {}

Runtime::~Runtime() = default;

void Runtime::setGravity(Vec3 g) {
  gravity_ = g;
  if (scene_) scene_->physics().setGravity(g);
}

// The members named here are built after the base, whose pointers only keep their addresses.
Engine::Engine() : Engine(none_, silent_) {}

Engine::Engine(platform::Services& services) : Engine(services, silent_) {}

Engine::Engine(platform::Services& services, Output& output) : Runtime(services, output) {
  null_ = std::make_unique<NullServices>(*this);
}

Engine::~Engine() {
  unloadScene();
}

void Engine::unloadScene() {
  if (scene_) scene_->unload();
  scene_.reset();
}

void Engine::registerScene(std::string name, SceneBuilder build) {
  builders_[std::move(name)] = std::move(build);
}

std::vector<std::string> Engine::sceneNames() const {
  std::vector<std::string> names;
  for (const auto& [name, build] : builders_) names.push_back(name);
  return names;
}

std::unique_ptr<Scene> Engine::buildContent(const std::string& name) {
  auto it = builders_.find(name);
  if (it == builders_.end()) return nullptr;
  std::unique_ptr<Scene> scene(new Scene(*this, name));
  it->second(*scene);
  return scene;
}

void Engine::loadSceneNow(const std::string& name) {
  pendingScene_ = name;
  switchScene();
}

void Engine::switchScene() {
  const std::string name = std::move(pendingScene_);
  pendingScene_.clear();
  auto it = builders_.find(name);
  if (it == builders_.end()) {
    // A load of a scene that was never registered is a programming error: the current scene
    // stays, and the log says so.
    services().log.error("no scene named \"" + name + "\" to load");
    return;
  }
  if (scene_) scene_->unload();
  scene_.reset();
  scene_.reset(new Scene(*this, name));
  it->second(*scene_);
  if (onSceneBuilt) onSceneBuilt(*scene_);
  scene_->activate();
}

void Engine::setFocus(bool focused) {
  if (!scene_) return;
  for (auto* b : scene_->behaviours())
    if (b->awoken() && b->object().activeInHierarchy()) b->onApplicationFocus(focused);
}

void Engine::setPaused(bool paused) {
  if (!scene_) return;
  for (auto* b : scene_->behaviours())
    if (b->awoken() && b->object().activeInHierarchy()) b->onApplicationPause(paused);
}

void Engine::post(std::function<void()> work) {
  std::lock_guard lock(postMutex_);
  posted_.push_back(std::move(work));
}

void Engine::deliverPosted() {
  std::vector<std::function<void()>> work;
  {
    std::lock_guard lock(postMutex_);
    work.swap(posted_);
  }
  for (auto& w : work) w();
}

void Engine::fixedSteps() {
  while (fixedTime_ + kFixedStep <= time_ + 1e-9) {
    fixedTime_ += kFixedStep;
    // Snapshot: a hook may instantiate; the newcomer steps from the next step on.
    const auto list = scene_->behaviours();
    for (auto* b : list)
      if (b->started() && !b->object().destroyed() && b->object().activeInHierarchy())
        b->fixedUpdate();
    scene_->physics().step(static_cast<float>(kFixedStep));
  }
}

void Engine::startPending() {
  const auto list = scene_->behaviours();
  for (auto* b : list) {
    if (b->started() || !b->awoken() || !b->object().activeInHierarchy()) continue;
    b->started_ = true;
    b->start();
  }
}

void Engine::frame(double dt) {
  dt_ = dt;
  inFrame_ = true;
  backDown_ = backPending_;
  backPending_ = false;
  deliverPosted();
  if (scene_) {
    // Start runs before a behaviour's first physics step as well as before its first update.
    startPending();
    fixedSteps();
    for (auto& hook : frameHooks) hook();
    startPending();
    const auto list = scene_->behaviours();
    for (auto* b : list)
      if (b->started() && !b->object().destroyed() && b->object().activeInHierarchy()) b->update();
    const auto owners = scene_->behaviours();
    for (auto* b : owners)
      if (b->awoken() && !b->object().destroyed()) b->runTasks();
    scene_->flushDestroyed();
  }
  if (!pendingScene_.empty()) {
    switchScene();
    // As at app start: the new scene has started before anything draws or presses it.
    runStarts();
  }
  inFrame_ = false;
  ++frameCount_;
  time_ += dt;
}

}  // namespace hilo::engine
