// The desktop window: SDL2 and Dear ImGui over the SDL renderer (no GPU needed, so it also runs
// under Xvfb). One loop: input events into the engine, one engine frame, one drawn frame.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/SceneView.h"
#include "app/Script.h"
#include "app/ScriptRunner.h"
#include "app/Sound.h"
#include "engine/Engine.h"

namespace hilo::services {
class DesktopAds;
}

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace hilo::app {

class DeviceClock;

struct WindowOptions {
  int width = 540, height = 960;
  bool sound = true;
  bool stats = false;      // print frame times and memory at exit
  bool fixedStep = false;  // every frame advances game time by one target frame
  // With a fixed step: no sleep to the next frame while no server request waits, so the game's
  // time runs ahead of the wall clock; a request's wait keeps the wall clock's pace, as a player
  // would see it.
  bool unpaced = false;
  // OpenGL, or SDL's own renderer (a third of the memory, more time for a changed frame);
  // automatic: OpenGL where a GPU serves it, SDL's renderer where OpenGL would be emulated.
  enum class Renderer { Automatic, OpenGL, Software };
  Renderer renderer = Renderer::Automatic;
  std::vector<Step> script;
  // The device clock the script's time away moves; null: the real clock, waited out.
  DeviceClock* clock = nullptr;
  // Server requests still waiting for their answers, for the script's settle step.
  std::function<std::size_t()> unanswered;
  // The host tells foreground and background itself (a page's visibility, at the moment it
  // changes); the window's own focus events are ignored.
  bool hostForeground = false;
};

class App {
 public:
  App(engine::Engine& engine, WindowOptions options);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Opens the window; false with a message when SDL cannot.
  bool open(std::string& error);
  // Runs until the game quits or the window closes; the exit status (a failed script step: 3).
  int run();
  // One pass of the loop: input, script, a game frame, a drawn frame when the picture changed,
  // then (wait) a real sleep to the next frame, longer while nothing changes. A host that is
  // called once a frame (a browser) passes wait = false. False once the loop is over.
  bool tick(bool wait);
  int status() const { return status_; }
  // The window's queued events into the view and the engine, with no game frame (tests).
  void pumpEvents();
  // Builds the frame and draws it when it differs from the last one drawn.
  void drawFrame();

  // Wall-clock seconds, the time base of toasts and the shake.
  static double now();
  Sound& sound() { return sound_; }
  // Ads whose countdown runs on the window's clock and whose pages the view draws.
  void setAds(services::DesktopAds* ads);
  // The window is behind another or minimised, as a phone's app in the background.
  bool background() const { return !focused_ || minimised_; }
  // Called at every pass of the loop, in front (true) or behind (false), where the engine's
  // own frame hooks run only in front.
  std::function<void(bool front)> onPass;
  SceneView& view() { return *view_; }
  // The window in front or behind, as a phone's app: losing focus or being minimised sends it
  // to the background (focus lost, then paused), coming back raises the reverse.
  void setForeground(bool focused, bool minimised);
  // The drawing size in pixels (a page's canvas following its viewport and pixel ratio).
  void resize(int width, int height);

 private:
  friend class ScriptRunner;  // the script's steps drive the window as a player's input does

  void handle(const SDL_Event& e);
  bool idle(double at) const;
  // Whether the window draws with SDL's software renderer.
  bool software() const;
  bool saveScreenshot(const std::string& path);
  void printStats() const;
  bool dieMoving() const;

  engine::Engine& engine_;
  WindowOptions options_;
  Sound sound_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* backdrop_ = nullptr;
  bool imgui_ = false;
  services::DesktopAds* ads_ = nullptr;
  std::unique_ptr<SceneView> view_;
  bool running_ = true;
  bool focused_ = true;  // until the window system says otherwise
  bool minimised_ = false;
  ScriptRunner script_;
  std::vector<std::string> screenshots_;  // due after the next drawn frame
  int status_ = 0;
  std::vector<double> workMs_, tumblingMs_;
  // Frame pacing: an unchanged screen for kIdleAfter seconds is looked at every kIdlePeriod.
  static constexpr double kIdleAfter = 0.5, kIdlePeriod = 0.1;
  double last_ = -1;  // wall clock at the last frame's start
  double lastChange_ = 0, lastInput_ = 0;
  std::size_t lastLook_ = 0;
  bool exposed_ = false;  // the window system lost what the window showed: present it again
  long long presented_ = 0;
};

}  // namespace hilo::app
