/*
 * Carries a script across frames. Each call to run() first sends the events held back from the
 * last frame, or else undoes the pointer move and modifiers, then runs steps until one has to
 * wait, ends its frame or fails. The remaining methods give the steps access to the app and keep
 * the timing and input state that run() relies on.
 */
#include "app/ScriptRunner.h"

#include <iostream>

#include "app/App.h"
#include "platform/Log.h"
#include "platform/Services.h"

namespace hilo::app {

SceneView& ScriptRunner::view() {
  return *app_.view_;
}

const engine::Scene* ScriptRunner::scene() const {
  return app_.engine_.scene();
}

Uint32 ScriptRunner::windowId() const {
  return SDL_GetWindowID(app_.window_);
}

std::size_t ScriptRunner::unanswered() const {
  // With no counter supplied the count is zero, so a settle step passes at once.
  return app_.options_.unanswered ? app_.options_.unanswered() : 0;
}

bool ScriptRunner::background() const {
  return app_.background();
}

DeviceClock* ScriptRunner::clock() const {
  return app_.options_.clock;
}

void ScriptRunner::log(const std::string& line) const {
  app_.engine_.services().log.info(line);
}

void ScriptRunner::screenshot(const std::string& path) {
  app_.screenshots_.push_back(path);
}

bool ScriptRunner::screenshotsDue() const {
  return !app_.screenshots_.empty();
}

void ScriptRunner::quit() {
  app_.running_ = false;
}

double ScriptRunner::gameElapsed() const {
  return app_.engine_.time() - stepStarted_;
}

double ScriptRunner::stageElapsed() const {
  return App::now() - stageStarted_;
}

// Restarts only the wall clock; gameElapsed() still counts from the start of the step.
void ScriptRunner::nextStage() {
  ++stage_;
  stageStarted_ = App::now();
}

bool ScriptRunner::run() {
  // Events of the previous step that belong to the next frame: a key stays down for one whole
  // frame, as a finger's does, and its modifiers a frame longer.
  if (!nextFrame_.empty()) {
    for (auto& e : nextFrame_) SDL_PushEvent(&e);
    nextFrame_.clear();
    // No step runs in this call, and the pointer stays put. A click therefore moves in call 1,
    // presses and releases in call 2, and gets its pointer back in call 3.
    return true;
  }
  if (pointerBack_) {
    SDL_WarpMouseInWindow(app_.window_, pointerBack_->first, pointerBack_->second);
    pointerBack_.reset();
  }
  if (modsHeld_) {
    SDL_SetModState(KMOD_NONE);
    modsHeld_ = false;
  }
  while (next_ < steps_.size()) {
    const Step& s = steps_[next_];
    // A negative start marks a step not yet begun. A step that returns Again keeps its start and
    // stage, so its time bound spans frames.
    if (stepStarted_ < 0) {
      stepStarted_ = app_.engine_.time();
      stage_ = 0;
      stageStarted_ = App::now();
    }
    const StepResult result = s.verb->run(*this, s);
    if (result.flow == StepFlow::Failed) {
      std::cerr << "hilo: script line " << s.line << ": " << result.why << "\n";
      // `next_` stays on the failed step, so pending() remains true.
      return false;
    }
    if (result.flow == StepFlow::Again) return true;
    ++next_;
    stepStarted_ = -1;
    if (result.flow == StepFlow::NextFrame) return true;
  }
  return true;
}

void ScriptRunner::pushWindowEvent(unsigned char event) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = windowId();
  e.window.event = event;
  SDL_PushEvent(&e);
}

void ScriptRunner::pressKey(int sym, int scancode, unsigned short mod) {
  SDL_Event key{};
  key.key.windowID = windowId();
  key.key.keysym.sym = sym;
  key.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
  key.key.keysym.mod = mod;
  // Dear ImGui reads the modifiers from the keyboard's state, not from the event.
  SDL_SetModState(static_cast<SDL_Keymod>(mod));
  modsHeld_ = mod != KMOD_NONE;
  key.type = SDL_KEYDOWN;
  key.key.state = SDL_PRESSED;
  SDL_PushEvent(&key);
  key.type = SDL_KEYUP;
  key.key.state = SDL_RELEASED;
  // SDL_PushEvent copied the press, so the same struct can be reused for the release.
  nextFrame_.push_back(key);
}

void ScriptRunner::movePointer(int x, int y) {
  int fromX = 0, fromY = 0;
  // The old place must be read before the warp overwrites it.
  SDL_GetMouseState(&fromX, &fromY);
  pointerBack_ = {fromX, fromY};
  SDL_WarpMouseInWindow(app_.window_, x, y);
}

}  // namespace hilo::app
