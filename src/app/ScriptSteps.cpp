// The window script's steps: one entry a step, its line's reading and its run in a frame.
#include <imgui.h>

#include <cstring>
#include <sstream>

#include "app/DeviceClock.h"
#include "app/SceneView.h"
#include "app/Script.h"
#include "app/ScriptRunner.h"
#include "engine/FieldTable.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Widgets.h"

namespace hilo::app {

namespace {

const StepResult kAgain{StepFlow::Again, {}};
const StepResult kNext{StepFlow::Next, {}};
const StepResult kNextFrame{StepFlow::NextFrame, {}};

StepResult failed(std::string why) {
  return {StepFlow::Failed, std::move(why)};
}

// Reads words[at] as seconds into `out` when it is there; `fallback` when it is not.
bool seconds(const StepLine& l, std::size_t at, double& out, double fallback, bool zeroOk) {
  if (l.words.size() <= at) {
    out = fallback;
    return fallback >= 0;
  }
  const auto v = engine::parseNumber(l.words[at]);
  if (!v || *v < 0 || (!zeroOk && *v == 0)) return false;
  out = *v;
  return true;
}

bool readWait(Step& s, const StepLine& l) {
  return l.words.size() == 1 && seconds(l, 0, s.seconds, -1, true);
}

bool readName(Step& s, const StepLine& l) {
  if (l.words.size() != 1) return false;
  s.arg = l.words[0];
  return true;
}

bool readWaitFor(Step& s, const StepLine& l) {
  if (l.words.empty() || l.words.size() > 2) return false;
  s.arg = l.words[0];
  return seconds(l, 1, s.seconds, 10, false);
}

bool readWaitText(Step& s, const StepLine& l) {
  if (l.words.size() < 2 || l.words.size() > 3) return false;
  s.arg = l.words[0];
  s.text = l.words[1];
  return seconds(l, 2, s.seconds, 10, false);
}

bool readSettle(Step& s, const StepLine& l) {
  return l.words.size() <= 1 && seconds(l, 0, s.seconds, 30, false);
}

bool readClickIf(Step& s, const StepLine& l) {
  s.optional = true;
  return readName(s, l);
}

bool readScroll(Step& s, const StepLine& l) {
  if (l.words.size() != 2) return false;
  const auto v = engine::parseNumber(l.words[1]);
  if (!v) return false;
  s.arg = l.words[0];
  s.notches = *v;
  return true;
}

bool readOutside(Step& s, const StepLine& l) {
  if (l.words.empty() || l.words.size() > 2) return false;
  return seconds(l, 0, s.seconds, -1, true) && seconds(l, 1, s.bound, 60, false);
}

bool readText(Step& s, const StepLine& l) {
  s.arg = l.rest;
  return !s.arg.empty();
}

struct Key {
  const char* name;
  SDL_Keycode sym;
  SDL_Scancode code;
};
constexpr Key kKeys[] = {{"space", SDLK_SPACE, SDL_SCANCODE_SPACE},
                         {"escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE},
                         {"tab", SDLK_TAB, SDL_SCANCODE_TAB},
                         {"backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE}};

bool readKey(Step& s, const StepLine& l) {
  if (!readName(s, l)) return false;
  for (const auto& k : kKeys)
    if (s.arg == k.name) return true;
  return false;
}

bool readNothing(Step&, const StepLine& l) {
  return l.words.empty();
}

StepResult runWait(ScriptRunner& r, const Step& s) {
  return r.gameElapsed() + 1e-6 < s.seconds ? kAgain : kNext;
}

StepResult runWaitFor(ScriptRunner& r, const Step& s) {
  if (r.view().rectOf(s.arg)) return kNext;
  return r.gameElapsed() > s.seconds ? failed(s.arg + " was not drawn in time") : kAgain;
}

StepResult runWaitText(ScriptRunner& r, const Step& s) {
  const auto* scene = r.scene();
  const auto* object = scene ? scene->findByName(s.arg) : nullptr;
  const auto* text = object ? object->get<engine::Text>() : nullptr;
  if (text && text->text == s.text) return kNext;
  if (r.gameElapsed() > s.seconds)
    return failed(s.arg + " reads \"" + (text ? text->text : std::string()) + "\", not \"" +
                  s.text + "\"");
  return kAgain;
}

StepResult runSettle(ScriptRunner& r, const Step& s) {
  const std::size_t left = r.unanswered();
  if (left == 0) return kNext;
  if (r.gameElapsed() > s.seconds)
    return failed(std::to_string(left) + " requests still unanswered");
  return kAgain;
}

StepResult runClick(ScriptRunner& r, const Step& s) {
  const auto rect = r.view().rectOf(s.arg);
  if (!rect && s.optional) return kNext;
  if (!rect) return failed(s.arg + " is not drawn");
  const ImVec2 c = rect->centre();
  const auto x = static_cast<Sint32>(c.x), y = static_cast<Sint32>(c.y);
  // The pointer itself moves there too: Dear ImGui reads the pointer's place from the window
  // system while the window has focus (input fields take their clicks through it). It goes back
  // after the press, as a finger leaves the screen, so nothing stays hovered.
  r.movePointer(x, y);
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = r.windowId();
  motion.motion.x = x;
  motion.motion.y = y;
  r.pushEvent(motion);
  // The press comes a frame after the move, so that what lies under the pointer (an input field
  // or the scene) is known when it arrives.
  for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event press{};
    press.type = type;
    press.button.windowID = r.windowId();
    press.button.button = SDL_BUTTON_LEFT;
    press.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    press.button.clicks = 1;
    press.button.x = x;
    press.button.y = y;
    r.pushNextFrame(press);
  }
  return kNextFrame;
}

StepResult runScroll(ScriptRunner& r, const Step& s) {
  const auto rect = r.view().rectOf(s.arg);
  if (!rect) return failed(s.arg + " is not drawn");
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.windowID = r.windowId();
  wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  wheel.wheel.y = -static_cast<Sint32>(s.notches);
  wheel.wheel.preciseY = -static_cast<float>(s.notches);
  wheel.wheel.mouseX = static_cast<Sint32>(rect->centre().x);
  wheel.wheel.mouseY = static_cast<Sint32>(rect->centre().y);
  r.pushEvent(wheel);
  return kNext;
}

// Seconds away on the device clock: a stepped clock moves at once, the real one is waited out
// (game time stands still in the background, so the wait is on the wall clock).
bool awayPassed(ScriptRunner& r, const Step& s) {
  if (DeviceClock* clock = r.clock(); clock && clock->stepped()) {
    clock->skip(s.seconds);
    return true;
  }
  return r.stageElapsed() >= s.seconds;
}

StepResult runAway(ScriptRunner& r, const Step& s) {
  if (r.stage() == 0) {
    r.pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    r.pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    r.nextStage();
    return kAgain;
  }
  // The window's own events have put it in the background before the time away starts.
  if (r.stage() == 1) {
    if (!r.background()) return kAgain;
    r.nextStage();
  }
  if (!awayPassed(r, s)) return kAgain;
  r.pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
  r.pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  return kNext;
}

StepResult runOutside(ScriptRunner& r, const Step& s) {
  const auto bound = [&](const char* what) {
    return r.stageElapsed() > s.bound ? failed(what) : kAgain;
  };
  switch (r.stage()) {
    case 0:
      if (!r.background()) return bound("no other window took the focus");
      r.nextStage();
      [[fallthrough]];
    case 1: {
      if (!awayPassed(r, s)) return kAgain;
      std::ostringstream line;
      line << "time outside passed: " << s.seconds << " s";
      r.log(line.str());
      r.nextStage();
      [[fallthrough]];
    }
    default:
      return r.background() ? bound("the window did not come back to the front") : kNext;
  }
}

StepResult runKey(ScriptRunner& r, const Step& s) {
  for (const auto& k : kKeys)
    if (s.arg == k.name) r.pressKey(k.sym, k.code, KMOD_NONE);
  return kNextFrame;  // the key goes up in the next frame
}

StepResult runType(ScriptRunner& r, const Step& s) {
  // As a keyboard sends it: text-input events of at most 31 bytes each.
  for (std::size_t at = 0; at < s.arg.size(); at += 31) {
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = r.windowId();
    std::strncpy(text.text.text, s.arg.substr(at, 31).c_str(), sizeof text.text.text - 1);
    r.pushEvent(text);
  }
  return kNext;
}

StepResult runPaste(ScriptRunner& r, const Step& s) {
  SDL_SetClipboardText(s.arg.c_str());
  r.pressKey(SDLK_v, SDL_SCANCODE_V, KMOD_LCTRL);
  return kNextFrame;
}

StepResult runScreenshot(ScriptRunner& r, const Step& s) {
  // The picture is of this frame: later steps wait for the next one.
  r.screenshot(s.arg);
  return kNextFrame;
}

StepResult runQuit(ScriptRunner& r, const Step&) {
  // The screenshots asked for are taken first.
  if (r.screenshotsDue()) return kAgain;
  r.quit();
  return kNext;
}

constexpr StepVerb kSteps[] = {
    {"wait", "wait S", readWait, runWait},
    {"waitfor", "waitfor NAME [S]", readWaitFor, runWaitFor},
    {"waittext", "waittext NAME TEXT [S]", readWaitText, runWaitText},
    {"settle", "settle [S]", readSettle, runSettle},
    {"click", "click NAME", readName, runClick},
    {"clickif", "clickif NAME", readClickIf, runClick},
    {"scroll", "scroll NAME N", readScroll, runScroll},
    {"away", "away S", readWait, runAway},
    {"outside", "outside S [T]", readOutside, runOutside},
    {"key", "key escape|space|tab|backspace", readKey, runKey},
    {"type", "type TEXT", readText, runType},
    {"paste", "paste TEXT", readText, runPaste},
    {"screenshot", "screenshot PATH", readName, runScreenshot},
    {"quit", "quit", readNothing, runQuit},
};

}  // namespace

std::span<const StepVerb> scriptSteps() {
  return kSteps;
}

}  // namespace hilo::app
