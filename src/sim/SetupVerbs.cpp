// The setting-up lines of the app itself: seed, config, store, device, network, clock, dice.
#include <climits>

#include "engine/FieldTable.h"
#include "scenes/SceneTexts.h"
#include "scenes/Scenes.h"
#include "sim/ExpectedValue.h"
#include "sim/SimApp.h"
#include "sim/Verbs.h"

namespace hilo::sim {

namespace {

LineResult seed(VerbCall& c) {
  // A negative seed is refused before the cast, which would otherwise turn -1 into the largest
  // 64-bit value.
  auto n = engine::parseInteger(c.w[1]);
  if (!n || *n < 0) return c.malformed();
  c.app.seed = static_cast<std::uint64_t>(*n);
  c.app.applySeed();
  return {};
}

// Splits at the first dot, so `A.b.c` names controller `A` and field `b.c`; a word with no dot, or
// one that starts with it, is malformed. The setting is only queued here, together with its line,
// and neither name is looked up yet.
LineResult config(VerbCall& c) {
  const std::string& name = c.w[1];
  const auto dot = name.find('.');
  if (dot == std::string::npos || dot == 0) return c.malformed();
  c.app.configs.push_back({{name.substr(0, dot), name.substr(dot + 1), c.w[2]}, c.line});
  return {};
}

LineResult storeInt(VerbCall& c) {
  auto n = engine::parseInteger(c.w[3]);
  // The range is checked while the number is still wide: 2147483648 is malformed instead of being
  // cut down by the cast to int.
  if (!n || *n < INT_MIN || *n > INT_MAX) return c.malformed();
  c.app.store.setInt(c.w[2], static_cast<int>(*n));
  return {};
}

LineResult storeFloat(VerbCall& c) {
  auto x = engine::parseNumber(c.w[3]);
  if (!x) return c.malformed();
  c.app.store.setFloat(c.w[2], static_cast<float>(*x));
  return {};
}

LineResult storeText(VerbCall& c) {
  std::string text = c.w[3];
  // Only a bare word has its `@player` parts replaced; a quoted one is stored as written. When no
  // such account exists the message is returned and the store keeps its old value.
  if (c.w.bare(3))
    if (auto error = resolvePlayers(c.app, text)) return *error;
  c.app.store.setText(c.w[2], text);
  return {};
}

LineResult storeDelete(VerbCall& c) {
  c.app.store.remove(c.w[2]);
  return {};
}

// Serves four verbs, and the second word picks the field. Package is the fallback for any other
// word, so a new `device` verb routed here needs its own branch.
LineResult deviceText(VerbCall& c) {
  auto& d = c.app.device;
  std::string* field = c.w[1] == "id"        ? &d.id
                       : c.w[1] == "country" ? &d.country
                       : c.w[1] == "version" ? &d.version
                                             : &d.package;
  *field = c.w[2];
  return {};
}

// `device rooted yes|no`.
LineResult deviceRooted(VerbCall& c) {
  if (c.w[2] != "yes" && c.w[2] != "no") return c.malformed();
  c.app.device.rooted = c.w[2] == "yes";
  return {};
}

// Added verb: `device installed-apps known|unknown` (unknown: a browser's host).
LineResult deviceInstalledApps(VerbCall& c) {
  if (c.w[2] != "known" && c.w[2] != "unknown") return c.malformed();
  c.app.device.installedKnown = c.w[2] == "known";
  return {};
}

LineResult deviceInstall(VerbCall& c) {
  // Words 0 and 1 are the verb itself; the packages start at 2.
  for (std::size_t i = 2; i < c.w.size(); ++i) {
    if (c.w[1] == "install")
      c.app.device.installed.insert(c.w[i]);
    else
      c.app.device.installed.erase(c.w[i]);
  }
  return {};
}

LineResult network(VerbCall& c) {
  const std::string& v = c.w[1];
  if (v == "none")
    c.app.network = engine::Reachability::None;
  else if (v == "mobile")
    c.app.network = engine::Reachability::Mobile;
  else if (v == "local")
    c.app.network = engine::Reachability::Local;
  else
    return c.malformed();
  // Before the start there is no running engine to tell, so the choice just stays in the app.
  if (c.app.started()) c.app.engine().setReachability(c.app.network);
  return {};
}

LineResult clockLocal(VerbCall& c) {
  // Parsed into a local first, so a malformed time leaves the clock as it was.
  double t = 0;
  if (!parseDateTime(c.w[2], false, t)) return c.malformed();
  c.app.clock.local = t;
  return {};
}

// Faces join the end of the queue, so lines add up: `dice 1` and then `dice 6 2` leave 1, 6, 2.
LineResult dice(VerbCall& c) {
  for (std::size_t i = 1; i < c.w.size(); ++i) {
    auto f = engine::parseInteger(c.w[i]);
    if (!f || *f < 0 || *f > 6) return "malformed line: a face is 0 to 6, not " + quote(c.w[i]);
    c.app.dice.push_back(static_cast<int>(*f));
  }
  return {};
}

// `text KEY "T"`, the title's wording of one text or label ("Scene/Object").
LineResult titleText(VerbCall& c) {
  c.app.texts[c.w[1]] = c.w[2];
  // A scratch engine, dropped on return, holds the scenes just to test the keys, so the line can
  // be checked without touching the app's own engine.
  engine::Engine scenes;
  scenes::registerScenes(scenes);
  if (!scenes::setTitleTexts(scenes, c.app.texts).empty())
    return "no text or label has the key " + quote(c.w[1]);
  return {};
}

// The two numbers are the fewest and most words a line may have, verb included: `store int KEY N`
// is 4. Handlers index their words without checking the count, so these limits must cover the
// highest index each one reads.
constexpr Verb kVerbs[] = {
    {"seed", "seed N", 2, 2, seed},
    {"config", "config Controller.field VALUE", 3, 3, config},
    {"store int", "store int KEY N", 4, 4, storeInt},
    {"store float", "store float KEY X", 4, 4, storeFloat},
    {"store text", "store text KEY \"T\"", 4, 4, storeText},
    {"store delete", "store delete KEY", 3, 3, storeDelete},
    {"device id", "device id T", 3, 3, deviceText},
    {"device country", "device country CC", 3, 3, deviceText},
    {"device version", "device version T", 3, 3, deviceText},
    {"device package", "device package T", 3, 3, deviceText},
    {"device rooted", "device rooted yes|no", 3, 3, deviceRooted},
    {"device installed-apps", "device installed-apps known|unknown", 3, 3, deviceInstalledApps},
    {"device install", "device install PKG...", 3, kAnyWords, deviceInstall},
    {"device uninstall", "device uninstall PKG...", 3, kAnyWords, deviceInstall},
    {"network", "network none|mobile|local", 2, 2, network},
    {"clock local", "clock local YYYY-MM-DDTHH:MM:SS", 3, 3, clockLocal},
    {"dice", "dice F...", 2, kAnyWords, dice},
    {"text", "text KEY \"T\"", 3, 3, titleText},
};

}  // namespace

// The span points into a constant array that lives as long as the program, so callers may keep it.
std::span<const Verb> setupVerbs() {
  return kVerbs;
}

}  // namespace hilo::sim
