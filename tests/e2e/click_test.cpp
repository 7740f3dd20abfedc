// Every scene and every page a player can open, through the real window: each interactable
// button, pressed at the centre of its drawn rectangle by events in SDL's queue, reaches its
// handler; each field takes typed text; nothing is drawn in front of an open dialog or cover but
// that dialog's own parts. Scenes and pages are enumerated from the registry, so a new one is
// covered as it lands. Runs under xvfb-run.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <utility>

#include "app/App.h"
#include "app/Covers.h"
#include "app/TitleTexts.h"
#include "engine/Engine.h"
#include "engine/Widgets.h"
#include "platform/Services.h"
#include "scenes/Scenes.h"
#include "shared/Texts.h"

#if defined(__SANITIZE_ADDRESS__)
// The window system's libraries keep allocations until exit (see src/app/main.cpp).
extern "C" const char* __lsan_default_options() {
  return "detect_leaks=0";
}
#endif

namespace {

using hilo::engine::GameObject;

using hilo::app::coverOf;

bool within(const GameObject* o, const GameObject& root) {
  for (; o; o = o->parent())
    if (o == &root) return true;
  return false;
}

bool overlaps(const hilo::app::Rect& a, const hilo::app::Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

class RealClicks : public ::testing::Test {
 protected:
  void SetUp() override {
    hilo::scenes::registerScenes(engine_);
    hilo::app::WindowOptions options;
    options.sound = false;
    app_ = std::make_unique<hilo::app::App>(engine_, options);
    std::string error;
    if (!app_->open(error)) GTEST_SKIP() << "no window: " << error;
  }

  void push(Uint32 type, float x, float y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = static_cast<Sint32>(x);
      e.motion.y = static_cast<Sint32>(y);
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = static_cast<Sint32>(x);
      e.button.y = static_cast<Sint32>(y);
    }
    SDL_PushEvent(&e);
  }
  void click(const hilo::app::Rect& r) {
    const ImVec2 c = r.centre();
    push(SDL_MOUSEMOTION, c.x, c.y);
    push(SDL_MOUSEBUTTONDOWN, c.x, c.y);
    push(SDL_MOUSEBUTTONUP, c.x, c.y);
    app_->pumpEvents();
  }
  void type(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
    SDL_PushEvent(&e);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.state = SDL_PRESSED;
    key.key.keysym.sym = SDLK_RETURN;
    key.key.keysym.scancode = SDL_SCANCODE_RETURN;
    SDL_PushEvent(&key);
    app_->pumpEvents();
  }

  std::optional<hilo::app::Rect> drawnRect(const GameObject& o) const {
    for (const auto& d : app_->view().drawnItems())
      if (d.object == &o) return d.rect;
    return std::nullopt;
  }

  // Opens one cover (empty: none) over a fresh copy of the scene and draws it. Returns the
  // names of the covers of the scene, for the caller's loop.
  std::vector<std::string> open(const std::string& scene, const std::string& cover) {
    auto covers = hilo::app::openCover(engine_, scene, cover);
    app_->drawFrame();
    return covers;
  }

  // Checks the open cover (null: the bare scene); returns what went wrong, one line each.
  std::vector<std::string> check(const std::string& where, const GameObject* cover) {
    std::vector<std::string> faults;
    for (const auto& o : engine_.scene()->objects()) {
      if (!o->activeInHierarchy() || coverOf(*o) != cover) continue;
      // A label is words for the player, never an object's name.
      if (o->layout.label.find('_') != std::string::npos && drawnRect(*o))
        faults.push_back(where + ": " + o->name() + " is labelled " + o->layout.label);
      if (auto* b = o->get<hilo::engine::Button>(); b && b->interactable) {
        const auto r = drawnRect(*o);
        if (!r) continue;  // laid out as part of something else, or off the canvas
        int calls = 0;
        const auto handlers = std::exchange(b->onClick, {{nullptr, "probe", [&] { ++calls; }}});
        click(*r);
        ++pressed_;
        b->onClick = handlers;
        if (calls != 1) {
          const auto* top = app_->view().objectAt(r->centre().x, r->centre().y);
          faults.push_back(where + ": button " + o->name() + " is not pressable (a press reaches " +
                           (top ? top->name() : std::string("nothing")) + ")");
        }
      }
      if (auto* f = o->get<hilo::engine::InputField>(); f && f->interactable) {
        const auto r = drawnRect(*o);
        if (!r) continue;
        int ended = 0;
        const auto endEdit = std::exchange(f->onEndEdit, {{nullptr, "probe", [&] { ++ended; }}});
        const auto changed = std::exchange(f->onValueChanged, {});
        const std::string before = f->text;
        click(*r);
        type("q7");
        ++typed_;
        f->onEndEdit = endEdit;
        f->onValueChanged = changed;
        if (f->text != before + "q7" || ended != 1)
          faults.push_back(where + ": field " + o->name() + " does not take typed text");
        f->text = before;
      }
    }
    // What is drawn after the cover over its rectangle must be its own.
    if (cover) {
      app_->drawFrame();
      const auto items = app_->view().drawnItems();
      const auto at = std::find_if(items.begin(), items.end(),
                                   [&](const auto& d) { return d.object == cover; });
      if (at == items.end()) return faults;
      for (auto it = at + 1; it != items.end(); ++it)
        if (!within(it->object, *cover) && overlaps(it->rect, at->rect))
          faults.push_back(where + ": " + (it->object ? it->object->name() : "?") +
                           " is drawn over the open " + cover->name());
    }
    return faults;
  }

  hilo::platform::Services services_;
  hilo::engine::Engine engine_{services_};
  std::unique_ptr<hilo::app::App> app_;
  int pressed_ = 0, typed_ = 0;
};

TEST_F(RealClicks, EveryButtonAndFieldOfEveryPageTakesThePlayersInput) {
  std::vector<std::string> faults;
  int scenes = 0, pages = 0;
  for (const auto& scene : engine_.sceneNames()) {
    for (const auto& cover : open(scene, {})) {
      open(scene, cover);
      const GameObject* c = engine_.scene()->findByName(cover);
      if (!c || !drawnRect(*c)) continue;  // laid out inside something not drawn here
      ++pages;
      for (auto& f : check(scene + "/" + cover, c)) faults.push_back(std::move(f));
    }
    open(scene, {});
    for (auto& f : check(scene, nullptr)) faults.push_back(std::move(f));
    ++scenes;
  }
  std::ostringstream all;
  for (const auto& f : faults) all << f << "\n";
  EXPECT_TRUE(faults.empty()) << all.str();
  std::cout << scenes << " scenes, " << pages << " pages, " << pressed_ << " buttons pressed, "
            << typed_ << " fields typed into\n";
  EXPECT_GT(pages, 10) << "the scenes' pages were not found";
  EXPECT_GT(typed_, 0) << "no field was found";
  EXPECT_EQ(scenes, static_cast<int>(engine_.sceneNames().size()));
}

struct Lines : hilo::platform::Log {
  std::vector<std::string> lines;
  void info(std::string_view) override {}
  void warning(std::string_view line) override { lines.emplace_back(line); }
};

// A title's wording file, read as hilo reads --texts: its labels are what the window draws, a
// key it leaves out keeps its default, and a key nothing knows is a warning.
TEST_F(RealClicks, TheTitlesWordingIsWhatTheWindowDraws) {
  const auto path = std::filesystem::temp_directory_path() / "hilo-click-texts.json";
  std::ofstream(path)
      << R"({"HomeScene/Play_Button": "JOUER", "HomeScene/Coins_Label": "Pi\u00e8ces",
                             "HomeScene/Nothing_Here": "x"})";
  Lines log;
  hilo::app::loadTitleTexts(engine_, path.string(), log);
  EXPECT_EQ(log.lines, std::vector<std::string>{
                           "texts: no text or label has the key \"HomeScene/Nothing_Here\""});
  app_->view().recordTexts(true);
  open("HomeScene", {});
  hilo::shared::setTexts({});
  const auto drawn = app_->view().textsDrawn();
  auto has = [&](const std::string& t) { return std::count(drawn.begin(), drawn.end(), t) > 0; };
  EXPECT_TRUE(has("JOUER"));
  EXPECT_TRUE(
      has("Pi\xc3\xa8"
          "ces"));
  EXPECT_FALSE(has("PLAY"));
  EXPECT_TRUE(has("Redeem coins"));  // left out: the default
}

// Every scene a controller loads, by a literal or a named constant, is registered: a load of an
// unknown scene would leave the player where they were.
TEST(SceneNames, EverySceneAControllerLoadsExists) {
  hilo::engine::Engine engine;
  hilo::scenes::registerScenes(engine);
  const std::regex constant(R"re((k\w+Scene)\s*=\s*"(\w+)")re");
  const std::regex load(R"re(loadScene\(\s*(?:"(\w+)"|(k\w+))\s*\))re");
  std::map<std::string, std::string> constants;
  std::vector<std::pair<std::string, std::string>> loads;  // file, name or constant
  for (const auto& entry : std::filesystem::recursive_directory_iterator(HILO_SOURCE_DIR)) {
    const auto ext = entry.path().extension();
    if (ext != ".cpp" && ext != ".h") continue;
    std::ifstream in(entry.path());
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    for (std::sregex_iterator m(text.begin(), text.end(), constant), end; m != end; ++m)
      constants[(*m)[1]] = (*m)[2];
    for (std::sregex_iterator m(text.begin(), text.end(), load), end; m != end; ++m)
      loads.emplace_back(entry.path().filename().string(),
                         (*m)[1].matched ? (*m)[1].str() : (*m)[2].str());
  }
  EXPECT_GT(loads.size(), 5u);
  for (const auto& [file, name] : loads) {
    const std::string scene = constants.count(name) ? constants[name] : name;
    EXPECT_TRUE(engine.hasScene(scene))
        << file << " loads " << scene << ", which is not registered";
  }
}

}  // namespace
