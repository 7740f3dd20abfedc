// The engine as its host sees it: the frame loop, scene registration and loading, input events,
// the hooks of the front ends and the queue that brings answers of worker threads onto the main
// thread. Controllers see only its `Runtime` side (engine/Runtime.h).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Runtime.h"

namespace hilo::engine {

class Engine : public Runtime {
 public:
  // The host's services, read at each use: a slot set later counts from then on, and a null slot
  // reads as a do-nothing service. The host keeps `services` and `output` alive.
  Engine();
  explicit Engine(platform::Services& services);
  Engine(platform::Services& services, Output& output);
  ~Engine();

  using SceneBuilder = std::function<void(Scene&)>;
  void registerScene(std::string name, SceneBuilder build);
  bool hasScene(const std::string& name) const { return builders_.count(name) != 0; }
  // Every registered scene, by name.
  std::vector<std::string> sceneNames() const;
  // Unloads the current scene and loads this one now; for app start and tools.
  void loadSceneNow(const std::string& name);
  // Unloads the current scene now (its disable and destroy hooks run); for a host's shutdown.
  void unloadScene();
  // A registered scene's content, built but never loaded: nothing awakes, starts or enters the
  // physics world (tools that read what scenes hold). Null for a name never registered.
  std::unique_ptr<Scene> buildContent(const std::string& name);

  // Runs the start hooks that are due now, as the first frame would; tools call it after a load so
  // that nothing can be pressed before the scene has started.
  void runStarts() {
    if (scene_) startPending();
  }
  // Runs one frame of dt seconds of game time (docs/architecture.md lists its order of work).
  void frame(double dt);

  bool quitRequested() const { return quitRequested_; }

  // The device back key goes down in the next frame and reads as down during that frame.
  void pressBack() { backPending_ = true; }
  void setFocus(bool focused);
  void setPaused(bool paused);
  void setReachability(Reachability r) { reachability_ = r; }

  // Queues work for the main thread; runs at the start of the next frame. Thread-safe.
  void post(std::function<void()> work);
  // Runs every frame after the physics steps, before the controllers' updates (tools use it).
  std::vector<std::function<void()>> frameHooks;
  // Runs after a scene's content is built and before its controllers awake (configured values).
  std::function<void(Scene&)> onSceneBuilt;
  // Told of every object built from a template at run time.
  std::function<void(GameObject&)> onInstantiate;

 private:
  void deliverPosted();
  void fixedSteps();
  void startPending();
  void switchScene();

  platform::Services none_;
  Output silent_;
  std::map<std::string, SceneBuilder> builders_;
  double fixedTime_ = 0;
  bool backPending_ = false;
  std::mutex postMutex_;
  std::vector<std::function<void()>> posted_;
};

}  // namespace hilo::engine
