// hilo in the browser: the desktop client's scenes and drawing over the page's services (fetch,
// the store in IndexedDB, sealed credentials, window.open), one tick per animation frame.
#include <emscripten.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>

#include "app/App.h"
#include "app/Host.h"
#include "engine/Widgets.h"
#include "platform/Log.h"
#include "scenes/Scenes.h"
#include "scenes/StartupParts.h"
#include "services/ClientServices.h"
#include "services/CurlHttp.h"
#include "services/DesktopAds.h"
#include "services/DesktopDevice.h"
#include "services/HttpBackend.h"
#include "services/SqliteStore.h"
#include "services/SystemClock.h"
#include "web/Probe.h"
#include "web/WebCredentials.h"
#include "web/WebPage.h"

namespace fs = std::filesystem;

namespace {

// The page's console: info as log, warnings as warnings.
class ConsoleLog : public hilo::platform::Log {
 public:
  void info(std::string_view line) override { std::cout << "hilo: " << line << std::endl; }
  void warning(std::string_view line) override {
    std::cerr << "hilo: warning: " << line << std::endl;
  }
};

// One id a browser profile, kept with the store (saved at once, so a reload finds it): the device
// identity of this player.
std::string deviceId(const fs::path& dir) {
  std::string id = hilo::app::deviceId(dir);
  hilo::web::saveFiles();
  return id;
}

// Everything the game needs lives as long as the page.
struct Game {
  ConsoleLog log;
  std::unique_ptr<hilo::services::SqliteStore> store;
  hilo::services::SystemClock clock;
  std::unique_ptr<hilo::services::DesktopDevice> device;
  hilo::web::WebCredentials credentials;
  std::unique_ptr<hilo::services::DesktopAds> ads;
  std::unique_ptr<hilo::services::CurlHttp> http;
  std::unique_ptr<hilo::services::HttpBackend> backend;
  std::unique_ptr<hilo::services::ClientServices> client;  // the engine keeps its services
  hilo::app::Sound* sound = nullptr;
  std::unique_ptr<hilo::app::SoundOutput> output;
  std::unique_ptr<hilo::engine::Engine> engine;
  std::unique_ptr<hilo::app::App> app;
};

Game* theGame = nullptr;

// A field being edited holds the page's keyboard input, which raises a phone's keyboard.
void followEditing(Game& game) {
  static bool editing = false;
  if (game.app->view().editing() || editing) {
    editing = game.app->view().editing();
    hilo::web::showKeyboard(editing);
  }
}

void frame(void* arg) {
  auto* game = static_cast<Game*>(arg);
  static bool drawn = false;
  if (!drawn) {
    drawn = true;
    // The first frame the player can act on: the page's load-to-interactive time (bench/).
    EM_ASM(Module.hiloFirstFrame = performance.now(););
  }
  // The canvas fills the viewport at the device's pixel ratio; the view letterboxes the game.
  const auto [width, height] = hilo::web::viewportPixels();
  game->app->resize(width, height);
  if (hilo::web::probing()) {
    game->app->pumpEvents();
    game->app->drawFrame();
    followEditing(*game);
    return;
  }
  const bool running = game->app->tick(false);
  hilo::web::backHandled(running);
  followEditing(*game);
  if (!running) {
    emscripten_cancel_main_loop();
    game->engine->unloadScene();
    hilo::web::saveFiles();
  }
}

// The page's query: ?seed=N picks the game's random seed (tests compare it with native runs).
EM_JS(int, js_seed, (), { return Module.hiloSeed; });

}  // namespace

// Read-only looks into the running game for the page's tests and tools: where a named widget
// is drawn ("x y w h" in canvas pixels, "" when it is not drawn) and an integer or a text of the
// store.
extern "C" EMSCRIPTEN_KEEPALIVE const char* hilo_rect(const char* name) {
  static std::string text;
  text.clear();
  if (!theGame || !theGame->app) return text.c_str();
  if (const auto r = theGame->app->view().rectOf(name)) {
    std::ostringstream out;
    out << r->x << " " << r->y << " " << r->w << " " << r->h;
    text = out.str();
  }
  return text.c_str();
}

// The phone's back button or gesture (the page's history went back): the game's back key. On
// the home scene, the app's root, back leaves (1: the page goes back past the game).
extern "C" EMSCRIPTEN_KEEPALIVE int hilo_back() {
  if (!theGame || !theGame->engine) return 0;
  auto& engine = *theGame->engine;
  if (engine.scene() && engine.scene()->name() == hilo::scenes::kRootScene) return 1;
  engine.pressBack();
  return 0;
}

// The page hidden (tab or app switch, screen off) is the app's pause and focus loss; shown
// again, its focus. Told as it happens: no frame runs while the page is hidden.
extern "C" EMSCRIPTEN_KEEPALIVE void hilo_visible(int visible) {
  if (theGame && theGame->app) theGame->app->setForeground(visible != 0, visible == 0);
}

// Typed text and editing keys from the page's keyboard input, into the field being edited.
extern "C" EMSCRIPTEN_KEEPALIVE void hilo_type(const char* utf8) {
  if (theGame && theGame->app) theGame->app->view().textInput(utf8);
}

extern "C" EMSCRIPTEN_KEEPALIVE void hilo_edit_key(const char* key) {
  if (theGame && theGame->app) theGame->app->view().editKey(key);
}

// The text of the scene's input field of that name ("" when there is none).
extern "C" EMSCRIPTEN_KEEPALIVE const char* hilo_field_text(const char* name) {
  static std::string text;
  text.clear();
  auto* scene = theGame && theGame->engine ? theGame->engine->scene() : nullptr;
  if (auto* o = scene ? scene->findByName(name) : nullptr)
    if (auto* f = o->get<hilo::engine::InputField>()) text = f->text;
  return text.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE int hilo_store_int(const char* key, int fallback) {
  return theGame && theGame->store ? theGame->store->getInt(key, fallback) : fallback;
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* hilo_store_text(const char* key) {
  static std::string text;
  text = theGame && theGame->store ? theGame->store->getText(key, "") : "";
  return text.c_str();
}

int main() {
  auto* game = new Game;  // the page outlives main(); the browser tears it down
  theGame = game;
  const fs::path dir = "/hilo";
  const std::string server = hilo::web::pageOrigin();
  const int seed = js_seed();
  try {
    game->store = std::make_unique<hilo::services::SqliteStore>((dir / "store.sqlite").string());
  } catch (const std::exception& e) {
    std::cerr << "hilo: " << e.what() << "\n";
    return 1;
  }
  game->device = std::make_unique<hilo::services::DesktopDevice>(deviceId(dir), &game->log);
  // A store page or a partner's link opens in a new tab, and the player has left the game.
  game->device->opener = [](const std::string& url) { hilo::web::openWindow(url); };
  // A page cannot see the phone's apps: the install offers and the bonus are not made here.
  game->device->installedAppsKnown = false;

  game->ads = std::make_unique<hilo::services::DesktopAds>(
      hilo::services::DesktopAdSettings{}, game->device.get(),
      static_cast<unsigned>(seed >= 0 ? seed : std::random_device{}()));
  // Answers reach the engine's next frame; none comes before it is built.
  auto post = [game](std::function<void()> work) { game->engine->post(std::move(work)); };
  game->ads->post = post;
  game->http = std::make_unique<hilo::services::CurlHttp>(post);
  game->backend = std::make_unique<hilo::services::HttpBackend>(
      post, hilo::services::HttpBackendSettings{server, "HILO"});
  // A kept coin or payout request goes to IndexedDB at once, not at the next second's save, so
  // a reload or a closed tab right after a win still has it.
  game->client = std::make_unique<hilo::services::ClientServices>(hilo::services::HostServices{
      *game->store, game->log, game->clock, *game->device, *game->http, *game->backend, *game->ads,
      game->credentials, [game] { return game->backend->session(); }, hilo::web::saveFiles});

  game->output = std::make_unique<hilo::app::SoundOutput>(game->sound);
  game->engine = std::make_unique<hilo::engine::Engine>(game->client->services(), *game->output);
  auto& engine = *game->engine;
  hilo::scenes::registerScenes(engine);
  engine.random().seed(seed >= 0 ? static_cast<std::uint64_t>(seed) : std::random_device{}());
  engine.setReachability(hilo::web::reachability());
  engine.frameHooks.push_back([&engine, next = 1.0]() mutable {
    if (engine.time() < next) return;
    next = engine.time() + 1;
    engine.setReachability(hilo::web::reachability());
  });
  engine.onSceneBuilt = [server](hilo::engine::Scene& s) {
    hilo::scenes::pointServicesAt(s, server);
  };

  hilo::app::WindowOptions window;
  window.sound = false;  // the page starts silent: browsers refuse audio before a click
  window.hostForeground = true;
  game->app = std::make_unique<hilo::app::App>(engine, window);
  std::string error;
  if (!game->app->open(error)) {
    std::cerr << "hilo: " << error << "\n";
    return 1;
  }
  game->app->setAds(game->ads.get());
  hilo::web::setProbeTarget(engine, *game->app);
  game->device->onToast = [game](std::string_view text) {
    game->app->view().toast(std::string(text), hilo::app::App::now());
  };
  game->device->onVibrate = [game](int ms) { game->app->view().shake(ms, hilo::app::App::now()); };
  game->log.info("backend " + server);
  engine.loadSceneNow(hilo::scenes::kStartScene);
  engine.runStarts();
  emscripten_set_main_loop_arg(frame, game, 0, false);
  return 0;
}
