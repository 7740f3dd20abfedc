// The runtime the controllers expect: one current scene, game time, the frame loop, input events
// and the queue that brings answers of worker threads onto the main thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/NullServices.h"
#include "engine/Output.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "platform/Reachability.h"

namespace hilo::engine {

using platform::Reachability;

class Engine {
 public:
  static constexpr double kFixedStep = 0.02;  // physics at 50 Hz

  // The host's services, read at each use: a slot set later counts from then on, and a null slot
  // reads as a do-nothing service. The host keeps `services` and `output` alive.
  Engine();
  explicit Engine(platform::Services& services);
  Engine(platform::Services& services, Output& output);
  ~Engine();

  using SceneBuilder = std::function<void(Scene&)>;
  void registerScene(std::string name, SceneBuilder build);
  bool hasScene(const std::string& name) const { return builders_.count(name) != 0; }
  // Takes effect after the current frame.
  void loadScene(std::string name);
  // Unloads the current scene and loads this one now; for app start and tools, not controllers.
  void loadSceneNow(const std::string& name);
  Scene* scene() const { return scene_.get(); }

  // Runs the start hooks that are due now, as the first frame would; tools call it after a load so
  // that nothing can be pressed before the scene has started.
  void runStarts() {
    if (scene_) startPending();
  }
  // Runs one frame of dt seconds of game time (docs/architecture.md lists its order of work).
  void frame(double dt);

  double time() const { return time_; }
  double deltaTime() const { return dt_; }
  long long frameCount() const { return frameCount_; }  // the frame running, or the next one
  bool inFrame() const { return inFrame_; }
  int targetFrameRate = 60;

  void quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // The device back key goes down in the next frame and reads as down during that frame.
  void pressBack() { backPending_ = true; }
  bool backKeyDown() const { return backDown_; }

  void setFocus(bool focused);
  void setPaused(bool paused);

  Reachability reachability = Reachability::Local;
  Vec3 gravity{0, -9.81f, 0};  // outlives scenes
  void setGravity(Vec3 g);

  Random& random() { return random_; }
  // Every service, never missing (docs/architecture.md: writing a controller).
  platform::ServiceRefs services() const { return null_->over(*services_); }
  Output& output() const { return *output_; }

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
  platform::Services* services_;
  Output silent_;
  Output* output_;
  std::unique_ptr<NullServices> null_;
  std::map<std::string, SceneBuilder> builders_;
  std::unique_ptr<Scene> scene_;
  std::string pendingScene_;
  double time_ = 0;
  double dt_ = 0;
  double fixedTime_ = 0;
  long long frameCount_ = 0;
  bool inFrame_ = false;
  bool quitRequested_ = false;
  bool backPending_ = false;
  bool backDown_ = false;
  Random random_;
  std::mutex postMutex_;
  std::vector<std::function<void()>> posted_;
};

}  // namespace hilo::engine
