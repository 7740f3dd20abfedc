// What a controller may use of the engine (`Behaviour::engine()`): the current scene and scene
// loads, game time, quitting, the back key, reachability, world gravity, the frame rate asked for,
// the seeded random source and the services. The host's side (the frame loop, input, hooks,
// scene registration) is `Engine` (engine/Engine.h), which only the front ends, the scene
// registry and the engine include.
#pragma once

#include <memory>
#include <string>

#include "engine/Math.h"
#include "engine/NullServices.h"
#include "engine/Output.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "platform/Reachability.h"

namespace hilo::engine {

using platform::Reachability;

class Runtime {
 public:
  static constexpr double kFixedStep = 0.02;  // physics at 50 Hz

  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Scene* scene() const { return scene_.get(); }
  // Takes effect after the current frame.
  void loadScene(std::string name) { pendingScene_ = std::move(name); }

  double time() const { return time_; }
  double deltaTime() const { return dt_; }
  long long frameCount() const { return frameCount_; }  // the frame running, or the next one
  bool inFrame() const { return inFrame_; }

  // The frame rate the game asks the front end for.
  int targetFrameRate() const { return targetFrameRate_; }
  void setTargetFrameRate(int fps) { targetFrameRate_ = fps; }

  void quit() { quitRequested_ = true; }
  // Down during the frame after the device back key was pressed.
  bool backKeyDown() const { return backDown_; }
  // The device's network, as the host last read it.
  Reachability reachability() const { return reachability_; }

  // World gravity: it outlives scenes and applies to the current one at once.
  Vec3 gravity() const { return gravity_; }
  void setGravity(Vec3 g);

  Random& random() { return random_; }
  // Every service, never missing (docs/architecture.md: writing a controller).
  platform::ServiceRefs services() const { return null_->over(*services_); }
  Output& output() const { return *output_; }

 protected:
  Runtime(platform::Services& services, Output& output);
  ~Runtime();

  platform::Services* services_;
  Output* output_;
  std::unique_ptr<NullServices> null_;
  std::unique_ptr<Scene> scene_;
  std::string pendingScene_;
  double time_ = 0;
  double dt_ = 0;
  long long frameCount_ = 0;
  bool inFrame_ = false;
  int targetFrameRate_ = 60;
  bool quitRequested_ = false;
  bool backDown_ = false;
  Reachability reachability_ = Reachability::Local;
  Vec3 gravity_{0, -9.81f, 0};
  Random random_;
};

}  // namespace hilo::engine
