#include "web/Probe.h"

#include <emscripten.h>

#include <map>
#include <sstream>
#include <string>

#include "app/App.h"
#include "app/Covers.h"
#include "engine/Widgets.h"

namespace hilo::web {

namespace {

engine::Engine* theEngine = nullptr;
app::App* theApp = nullptr;
bool active = false;
const engine::GameObject* openedCover = nullptr;
std::map<int, int> presses;  // by button index in the scene's objects
std::string answer;

// clang-format off
EM_JS(int, js_probe_asked, (), { return Module.hiloProbe ? 1 : 0; });
// clang-format on

}  // namespace

void setProbeTarget(engine::Engine& engine, app::App& app) {
  theEngine = &engine;
  theApp = &app;
}

bool probing() {
  return active;
}

}  // namespace hilo::web

using namespace hilo;

// The registered scenes, one a line.
extern "C" EMSCRIPTEN_KEEPALIVE const char* hilo_probe_scenes() {
  web::answer.clear();
  if (!web::theEngine || !web::js_probe_asked()) return web::answer.c_str();
  for (const auto& name : web::theEngine->sceneNames()) web::answer += name + "\n";
  return web::answer.c_str();
}

// Opens one page (empty: the bare scene) over a fresh copy of the scene, each button's handlers
// swapped for a counter; answers the scene's covers, one a line.
extern "C" EMSCRIPTEN_KEEPALIVE const char* hilo_probe_open(const char* scene, const char* cover) {
  web::answer.clear();
  if (!web::theEngine || !web::js_probe_asked() || !web::theEngine->hasScene(scene))
    return web::answer.c_str();
  web::active = true;
  web::presses.clear();
  for (const auto& name : app::openCover(*web::theEngine, scene, cover)) web::answer += name + "\n";
  web::openedCover = *cover ? web::theEngine->scene()->findByName(cover) : nullptr;
  int index = 0;
  for (const auto& o : web::theEngine->scene()->objects()) {
    if (auto* b = o->get<engine::Button>())
      b->onClick = {{nullptr, "probe", [index] { ++web::presses[index]; }}};
    ++index;
  }
  return web::answer.c_str();
}

// The open page's live buttons as last drawn: "index name x y w h" a line, in canvas pixels; the
// first line is the page's own rectangle ("-1 name ..."), absent when it is not drawn.
extern "C" EMSCRIPTEN_KEEPALIVE const char* hilo_probe_buttons() {
  web::answer.clear();
  if (!web::active) return web::answer.c_str();
  const auto items = web::theApp->view().drawnItems();
  auto drawn = [&](const engine::GameObject* o) -> const app::Rect* {
    for (const auto& d : items)
      if (d.object == o) return &d.rect;
    return nullptr;
  };
  std::ostringstream out;
  auto line = [&](int index, const engine::GameObject& o, const app::Rect& r) {
    out << index << " " << o.name() << " " << r.x << " " << r.y << " " << r.w << " " << r.h << "\n";
  };
  if (web::openedCover) {
    const auto* r = drawn(web::openedCover);
    if (!r) return web::answer.c_str();
    line(-1, *web::openedCover, *r);
  }
  int index = 0;
  for (const auto& o : web::theEngine->scene()->objects()) {
    const auto* b = o->get<engine::Button>();
    if (b && b->interactable && o->activeInHierarchy() && app::coverOf(*o) == web::openedCover)
      if (const auto* r = drawn(o.get())) line(index, *o, *r);
    ++index;
  }
  web::answer = out.str();
  return web::answer.c_str();
}

// How often the button of that index ran its handlers since the page was opened.
extern "C" EMSCRIPTEN_KEEPALIVE int hilo_probe_presses(int index) {
  const auto it = web::presses.find(index);
  return it == web::presses.end() ? 0 : it->second;
}
