// The acting lines: start, press, call, type, wait, frames, away, focus, back, die enter.
#include "engine/Engine.h"
#include "sim/ExpectedValue.h"
#include "sim/Lookup.h"
#include "sim/SimApp.h"
#include "sim/Verbs.h"

namespace hilo::sim {

namespace {

// Called before a handler touches the scene, since the handlers dereference the scene pointer
// without testing it again. An empty result means go on.
LineResult needScene(VerbCall& c) {
  if (!c.app.scene()) return std::string("the app has not been started");
  return {};
}

LineResult start(VerbCall& c) {
  // The verb counts as a word, so two words mean a scene was named. startLoggedIn reports failure
  // as a text and start() as false; both become this line's result.
  if (c.w.size() == 2) {
    const std::string error = c.app.startLoggedIn(c.w[1]);
    if (!error.empty()) return error;
  } else if (!c.app.start()) {
    return "the start scene is missing";
  }
  return {};
}

// NAME is tried as a handler first and as an object second. A handler may be wired to several
// buttons, so they are collected and the first one active in the hierarchy is pressed.
LineResult press(VerbCall& c) {
  if (auto r = needScene(c)) return r;
  const engine::Scene& scene = *c.app.scene();
  const std::string& name = c.w[1];
  std::vector<engine::Button*> wired;
  const HandlerLookup h = findHandler(scene, name);
  if (h.owner) {
    for (auto& o : scene.objects())
      if (auto* b = o->get<engine::Button>())
        for (auto& handler : b->onClick)
          if (handler.target == h.owner && handler.name == h.name) wired.push_back(b);
    if (wired.empty()) return "no button is wired to " + quote(name);
  } else {
    const ObjectLookup o = findObject(scene, name);
    // An ambiguous handler name is the more useful message when no object has the name either;
    // otherwise the object lookup explains the failure.
    if (!o.object) return h.status == Lookup::Ambiguous ? h.error : o.error;
    auto* b = o.object->get<engine::Button>();
    if (!b) return quote(name) + " is not a button";
    wired.push_back(b);
  }
  // Falls back to the first wired button when none is active, so that the message below has a
  // button to name.
  engine::Button* chosen = wired.front();
  for (auto* b : wired)
    if (b->object().activeInHierarchy()) {
      chosen = b;
      break;
    }
  if (!chosen->object().activeInHierarchy())
    return "the button " + quote(chosen->object().name()) + " is not active in the hierarchy";
  if (!chosen->interactable)
    return "the button " + quote(chosen->object().name()) + " is not interactable";
  chosen->click();
  return {};
}

// Runs the handler directly, without a button: unlike press, it works when the button is hidden,
// not interactable or not there at all.
LineResult call(VerbCall& c) {
  if (auto r = needScene(c)) return r;
  const HandlerLookup h = findHandler(*c.app.scene(), c.w[1]);
  if (!h.owner) return h.error;
  (*h.owner->fields().findHandler(h.name))();
  return {};
}

LineResult type(VerbCall& c) {
  if (auto r = needScene(c)) return r;
  const ObjectLookup o = findObject(*c.app.scene(), c.w[1]);
  if (!o.object) return o.error;
  auto* input = o.object->get<engine::InputField>();
  if (!input) return quote(c.w[1]) + " is not an input field";
  input->type(c.w[2]);
  return {};
}

LineResult wait(VerbCall& c) {
  if (auto r = needScene(c)) return r;
  auto s = engine::parseNumber(c.w[1]);
  // Zero is accepted; a negative or unreadable number makes the line malformed.
  if (!s || *s < 0) return c.malformed();
  c.app.wait(*s);
  return {};
}

LineResult frames(VerbCall& c) {
  if (auto r = needScene(c)) return r;
  auto n = engine::parseInteger(c.w[1]);
  if (!n || *n < 0) return c.malformed();
  c.app.frames(static_cast<int>(*n));
  return {};
}

// Plays a visit to another app in the order TimeAway relies on: the pause stamps the time, the
// time passes, and regained focus measures it. Time passed before the pause or after the focus
// would not count as away.
LineResult away(VerbCall& c) {
  if (auto r = needScene(c)) return r;
  auto s = engine::parseNumber(c.w[1]);
  if (!s || *s < 0) return c.malformed();
  if (c.w.size() > 2 && c.w[2] != "install") return c.malformed();
  auto& e = c.app.engine();
  e.setFocus(false);
  e.setPaused(true);
  c.app.passTime(*s);
  // Packages start at the fourth word, after `install`. They are added before the app resumes, so
  // that code run by the return already finds them installed.
  for (std::size_t i = 3; i < c.w.size(); ++i) c.app.device.installed.insert(c.w[i]);
  e.setPaused(false);
  e.setFocus(true);
  return {};
}

// `focus lost|regained`, the focus events alone: another window in front of an app
// that stays in the foreground (no pause; game time runs on).
LineResult focus(VerbCall& c) {
  if (c.w[1] != "lost" && c.w[1] != "regained") return c.malformed();
  if (auto r = needScene(c)) return r;
  c.app.engine().setFocus(c.w[1] == "regained");
  return {};
}

LineResult back(VerbCall& c) {
  if (auto r = needScene(c)) return r;
  c.app.engine().pressBack();
  return {};
}

LineResult dieEnter(VerbCall& c) {
  if (auto r = needScene(c)) return r;
  // The tag is the third word because "die enter" takes two.
  if (!c.app.enterTrigger(c.w[2])) return std::string("the scene has no dice controller");
  return {};
}

// The numbers are the fewest and the most words of a line, the verb's own included: "die enter
// TAG" is 3. Handlers index their words without checking, so the counts must cover each index they
// read.
constexpr Verb kVerbs[] = {
    {"start", "start [SCENE]", 1, 2, start},
    {"press", "press NAME", 2, 2, press},
    {"call", "call NAME", 2, 2, call},
    {"type", "type NAME \"TEXT\"", 3, 3, type},
    {"wait", "wait S", 2, 2, wait},
    {"frames", "frames N", 2, 2, frames},
    {"away", "away S [install PKG...]", 2, kAnyWords, away},
    {"focus", "focus lost|regained", 2, 2, focus},
    {"back", "back", 1, 1, back},
    {"die enter", "die enter TAG", 3, 3, dieEnter},
};

}  // namespace

std::span<const Verb> actingVerbs() {
  return kVerbs;
}

}  // namespace hilo::sim
