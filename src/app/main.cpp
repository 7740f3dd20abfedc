// hilo: the desktop client. Real services (SQLite store in the user's data dir, system clocks,
// xdg-open), the game's scenes, and the SDL window that draws and feeds them.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include "app/App.h"
#include "app/DeviceClock.h"
#include "app/Host.h"
#include "app/Settings.h"
#include "app/TitleTexts.h"
#include "scenes/Scenes.h"
#include "scenes/StartupParts.h"
#include "services/ClientServices.h"
#include "services/ConfirmedInstalls.h"
#include "services/CurlHttp.h"
#include "services/DesktopAds.h"
#include "services/DesktopCredentials.h"
#include "services/DesktopDevice.h"
#include "services/HttpBackend.h"
#include "services/NetworkReachability.h"
#include "services/SqliteStore.h"
#include "services/StderrLog.h"

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
// The window system, GL and audio libraries keep a few allocations until exit, on stacks the
// sanitizer cannot unwind, so no suppression can name them; hilo's own code is leak-checked by
// the front-end tests, which drive it without a window.
extern "C" const char* __lsan_default_options() {
  return "detect_leaks=0";
}
#endif

namespace {

fs::path defaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "hilo";
  if (const char* home = std::getenv("HOME"); home && *home)
    return fs::path(home) / ".local" / "share" / "hilo";
  return fs::current_path() / ".hilo";
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"HiLo, the higher-or-lower dice game"};
  std::string server = "http://127.0.0.1:8670";
  std::string settingsFile, scriptFile, dataDir, textsFile;
  std::string sceneName = hilo::scenes::kStartScene;
  std::int64_t seed = -1;
  hilo::app::WindowOptions window;
  bool mute = false, verbose = false;
  cli.add_option("--server", server, "Game backend, probe and geolocation base URL");
  cli.add_option("--settings", settingsFile, "JSON file of Controller.field values to override")
      ->check(CLI::ExistingFile);
  cli.add_option("--texts", textsFile,
                 "JSON file of the title's texts, key -> text (default: texts.json in the data "
                 "folder when there is one)")
      ->check(CLI::ExistingFile);
  bool printTexts = false;
  cli.add_flag("--print-texts", printTexts,
               "Print every text key with its default as JSON (a wording file to start from)");
  cli.add_option("--scene", sceneName, "Scene to start in");
  cli.add_option("--data-dir", dataDir, "Folder of the store (default: the user's data dir)");
  cli.add_option("--seed", seed, "Seed of the game's random source");
  cli.add_option("--script", scriptFile, "Scripted input steps (tests, benchmarks)")
      ->check(CLI::ExistingFile);
  cli.add_option("--width", window.width, "Window width in pixels");
  cli.add_option("--height", window.height, "Window height in pixels");
  std::vector<std::string> installed;
  cli.add_option("--installed", installed, "Package ids the device reports as installed")
      ->delimiter(',');
  std::string opener = "xdg-open";
  cli.add_option("--opener", opener, "Program that opens web, store and mail targets");
  cli.add_flag("--mute", mute, "No sound");
  bool software = false, openGl = false;
  auto* softwareFlag = cli.add_flag(
      "--software-renderer", software,
      "Draw with SDL's software renderer (the default where there is no GPU render node)");
  cli.add_flag("--opengl", openGl, "Draw with OpenGL, even where it is emulated without a GPU")
      ->excludes(softwareFlag);
  cli.add_flag("--verbose", verbose, "Every log line on standard error, not only warnings");
  cli.add_flag("--stats", window.stats, "Print frame times and memory at exit");
  cli.add_flag("--fixed-step", window.fixedStep,
               "Advance game time by one target frame each frame (repeatable seeded runs)");
  cli.add_flag("--unpaced", window.unpaced,
               "With --fixed-step and --clock stepped: frames follow each other at once "
               "while no server request waits (tests)");
  std::string clockMode = "real";
  cli.add_option("--clock", clockMode,
                 "Device clock: real, or stepped (tests: it follows game time, and a script's "
                 "time away passes at once)")
      ->check(CLI::IsMember({"real", "stepped"}));
  CLI11_PARSE(cli, argc, argv);
  // The device clock must follow game time, which runs ahead of the wall clock.
  if (window.unpaced && (!window.fixedStep || clockMode != "stepped")) {
    std::cerr << "hilo: --unpaced needs --fixed-step and --clock stepped\n";
    return 2;
  }
  window.sound = !mute;
  using Renderer = hilo::app::WindowOptions::Renderer;
  window.renderer = software ? Renderer::Software : openGl ? Renderer::OpenGL : Renderer::Automatic;
  if (printTexts) {
    hilo::engine::Engine scenes;
    hilo::scenes::registerScenes(scenes);
    std::cout << hilo::app::textsTemplate(scenes);
    return 0;
  }

  hilo::app::Settings settings;
  if (!settingsFile.empty()) {
    std::string error;
    if (!settings.load(settingsFile, error)) {
      std::cerr << "hilo: " << error << "\n";
      return 2;
    }
  }
  if (!scriptFile.empty()) {
    std::ifstream in(scriptFile);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!hilo::app::parseScript(text.str(), window.script, error)) {
      std::cerr << "hilo: " << scriptFile << ": " << error << "\n";
      return 2;
    }
  }

  const fs::path dir = dataDir.empty() ? defaultDataDir() : fs::path(dataDir);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    std::cerr << "hilo: cannot create " << dir << ": " << ec.message() << "\n";
    return 1;
  }

  // Standard error carries warnings and errors; every line goes to the log file in the data
  // folder. --verbose (or HILO_VERBOSE=1, as the window tests set it) puts every line on
  // standard error instead.
  const char* verboseEnv = std::getenv("HILO_VERBOSE");
  verbose = verbose || (verboseEnv && *verboseEnv && std::string(verboseEnv) != "0");
  std::string logError;
  auto log = verbose ? hilo::services::StderrLog()
                     : hilo::services::StderrLog((dir / "hilo.log").string(), logError);
  if (!logError.empty()) log.warning("cannot write the log file: " + logError);
  std::unique_ptr<hilo::services::SqliteStore> store;
  try {
    store = std::make_unique<hilo::services::SqliteStore>((dir / "store.sqlite").string());
  } catch (const std::exception& e) {
    std::cerr << "hilo: " << e.what() << "\n";
    return 1;
  }
  using ClockMode = hilo::app::DeviceClock::Mode;
  hilo::app::DeviceClock clock(clockMode == "stepped" ? ClockMode::Stepped : ClockMode::Real);
  hilo::services::DesktopDevice device(hilo::app::deviceId(dir), &log);
  device.openCommand = opener;
  // Duplicates in --installed name one app each.
  std::sort(installed.begin(), installed.end());
  installed.erase(std::unique(installed.begin(), installed.end()), installed.end());
  device.setInstalledPackages(installed);
  // The settings file's list is read again when the file changes, so that an app installed
  // while the game is away counts on return.
  std::optional<hilo::app::InstalledApps> settingsApps;
  if (!settingsFile.empty()) {
    settingsApps.emplace(settingsFile);
    device.installedSource = [&settingsApps] { return settingsApps->read(); };
  }
  // The keyring when one answers, else a sealed file beside the store.
  auto credentials = hilo::services::openDesktopCredentials(dir, &log);
  hilo::services::DesktopAds ads(hilo::services::DesktopAdSettings{}, &device,
                                 static_cast<unsigned>(seed >= 0 ? seed : std::random_device{}()));
  // Answers of the workers reach the engine's next frame; none comes before it is built.
  std::unique_ptr<hilo::engine::Engine> game;
  auto post = [&game](std::function<void()> work) { game->post(std::move(work)); };
  ads.post = post;
  // The backend, the probe and the geolocation service all live under --server.
  hilo::services::CurlHttp http(post);
  hilo::services::HttpBackend backend(post, hilo::services::HttpBackendSettings{server, "HILO"});
  // The stand-in ad network lives under --server too; a server without it answers 404.
  ads.useRewardNetwork(&http, server);
  // The partner apps the server's partners confirmed count as installed, beside the lists of
  // --installed and the settings file.
  hilo::services::ConfirmedInstalls confirmed(backend, server, log);
  device.installedSource = [&settingsApps, &confirmed] {
    auto all = settingsApps ? settingsApps->read() : std::vector<std::string>{};
    all.insert(all.end(), confirmed.packages().begin(), confirmed.packages().end());
    return all;
  };
  // Payout requests and balance changes that got no answer wait in the store until delivered.
  hilo::services::ClientServices client({*store, log, clock, device, http, backend, ads,
                                         *credentials, [&backend] { return backend.session(); }});

  hilo::app::Sound* sound = nullptr;
  hilo::app::SoundOutput output(sound);
  game = std::make_unique<hilo::engine::Engine>(client.services(), output);
  auto& engine = *game;
  hilo::scenes::registerScenes(engine);
  clock.follow([&engine] { return engine.time(); });
  window.clock = &clock;
  // The title's wording: --texts, else texts.json in the data folder.
  if (textsFile.empty() && fs::exists(dir / "texts.json"))
    textsFile = (dir / "texts.json").string();
  if (!textsFile.empty()) hilo::app::loadTitleTexts(engine, textsFile, log);
  if (!engine.hasScene(sceneName)) {
    std::cerr << "hilo: no scene named " << sceneName << "\n";
    return 2;
  }
  engine.random().seed(seed >= 0 ? static_cast<std::uint64_t>(seed) : std::random_device{}());
  // Reachability for the connection watch, read once a second of game time.
  const bool localServer = hilo::services::isLoopbackUrl(server);
  engine.setReachability(hilo::services::readReachability(localServer));
  engine.frameHooks.push_back([&engine, localServer, next = 1.0]() mutable {
    if (engine.time() < next) return;
    next = engine.time() + 1;
    engine.setReachability(hilo::services::readReachability(localServer));
  });

  std::set<std::string> reported, seen;
  auto report = [&](const std::vector<std::string>& errors) {
    for (const auto& e : errors)
      if (reported.insert(e).second) log.warning(e);
  };
  engine.onSceneBuilt = [&](hilo::engine::Scene& s) {
    for (auto* b : s.behaviours()) seen.insert(b->typeName());
    // The probe and geolocation addresses follow --server; the settings file still wins.
    hilo::scenes::pointServicesAt(s, server);
    report(settings.apply(s.behaviours()));
  };
  engine.onInstantiate = [&](hilo::engine::GameObject& root) {
    // Templates built at run time take the settings too (the die's bounds, say).
    const auto fresh = root.scene().behavioursIn(root);
    for (auto* b : fresh) seen.insert(b->typeName());
    report(settings.apply(fresh));
  };

  window.unanswered = [&http, &backend] { return http.unanswered() + backend.unanswered(); };
  hilo::app::App app(engine, window);
  std::string error;
  if (!app.open(error)) {
    std::cerr << "hilo: " << error << "\n";
    return 1;
  }
  sound = &app.sound();
  app.setAds(&ads);
  app.onPass = [&confirmed](bool front) { confirmed.frame(front); };
  device.onToast = [&](std::string_view text) {
    app.view().toast(std::string(text), hilo::app::App::now());
  };
  device.onVibrate = [&](int ms) { app.view().shake(ms, hilo::app::App::now()); };
  log.info("store " + (dir / "store.sqlite").string() + ", backend " + server);

  engine.loadSceneNow(sceneName);
  engine.runStarts();
  const int status = app.run();
  for (const auto& e : settings.entries)
    if (!seen.count(e.controller))
      log.warning("settings: no scene that ran has a controller named " + e.controller);
  // The scene's last hooks run now, while the window and every client they may reach are still
  // here; after this no controller runs, so the order the locals go in no longer matters.
  engine.unloadScene();
  return status;
}
