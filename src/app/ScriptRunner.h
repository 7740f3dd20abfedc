// Runs a window script's steps (app/Script.h) a frame at a time: each step's entry in the table
// does its part, the runner keeps where the script is and sends the window the events a step
// makes, a key's release and a click's press in the frame after.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Script.h"

namespace hilo::engine {
class Scene;
}  // namespace hilo::engine

namespace hilo::app {

class App;
class DeviceClock;
class SceneView;

class ScriptRunner {
 public:
  ScriptRunner(App& app, std::vector<Step> steps) : app_(app), steps_(std::move(steps)) {}

  bool pending() const { return next_ < steps_.size(); }
  // Runs the due steps; false when one failed (its line and why on standard error).
  bool run();

  // For the steps' entries: what the window shows and holds.
  SceneView& view();
  const engine::Scene* scene() const;
  Uint32 windowId() const;
  std::size_t unanswered() const;
  bool background() const;
  DeviceClock* clock() const;
  void log(const std::string& line) const;
  // Saved from the next drawn frame.
  void screenshot(const std::string& path);
  bool screenshotsDue() const;
  void quit();
  // Game seconds since the current step began.
  double gameElapsed() const;
  // Wall-clock seconds since the current step's stage began, and the next stage.
  double stageElapsed() const;
  int stage() const { return stage_; }
  void nextStage();
  void pushWindowEvent(unsigned char event);
  void pushEvent(SDL_Event e) { SDL_PushEvent(&e); }
  void pushNextFrame(const SDL_Event& e) { nextFrame_.push_back(e); }
  // A key goes down now, with modifiers, and up in the next frame.
  void pressKey(int sym, int scancode, unsigned short mod);
  // The pointer moves to (x, y) now and goes back where it was after the press.
  void movePointer(int x, int y);

 private:
  App& app_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  double stepStarted_ = -1;  // game time the current step began
  int stage_ = 0;
  double stageStarted_ = -1;                        // wall clock the current stage began
  std::vector<SDL_Event> nextFrame_;                // events sent at the next frame
  std::optional<std::pair<int, int>> pointerBack_;  // where a scripted click's pointer returns
  bool modsHeld_ = false;  // the scripted key's modifiers, cleared the frame after
};

}  // namespace hilo::app
