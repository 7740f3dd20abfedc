// Hours of honest play against a real hilo-server with its earning rules on: the real engine,
// scenes, controllers and services (libcurl to the server, the SQLite store, the desktop's ad
// network), the scene drawn by the desktop's own view into memory every frame, and a player who
// presses only what is drawn, enabled and on top, the moment it is: the bet the face favours,
// every claim, video, bonus and clicky game, and whatever page or ad stands in the way.
// Game time runs in fixed steps as fast as the machine allows, but no more than a few seconds
// ahead of the wall clock while a call waits for its answer: a slow answer takes about as long in
// game time as a player would see. The server's clock (test mode) and the device's clock follow
// game time, so the server sees the hours the game played. The server must have refused none of
// the player's credits.
// The session is half a game hour; HILO_HONEST_PLAY_HOURS sets another length (1.5 for the long
// run, which also sees the server's next day and holds the ceilings over more of their day).
#include <gtest/gtest.h>
#include <imgui.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/SceneView.h"
#include "engine/Engine.h"
#include "engine/Widgets.h"
#include "game/DiceController.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "scenes/Scenes.h"
#include "scenes/StartupParts.h"
#include "services/CurlHttp.h"
#include "services/DesktopAds.h"
#include "services/DesktopCredentials.h"
#include "services/DesktopDevice.h"
#include "services/HttpBackend.h"
#include "services/JsonReader.h"
#include "services/SqliteStore.h"
#include "services/StoreOutbox.h"
#include "shared/StoreKeys.h"
#include "support/ServerProcess.h"
#include "tests/server/support/http_client.h"

namespace hilo {
namespace {

namespace fs = std::filesystem;
using Http = server::test::HttpClient;

constexpr const char* kAdminToken = "honest-play-admin-token-0123456789abcdef";
constexpr double kFrame = 1.0 / 60;
// Away in the partner's app for the bonus: a little over the 75 s it asks.
constexpr double kBonusAway = 76;
// Away on the store page for a rating: a little over the 20 s it asks.
constexpr double kRatingAway = 21;
// Game time of the session: long enough for every kind of credit and the timed claims again.
constexpr double kSessionHours = 0.5;
// The session starts 20 minutes before the server's midnight, so even a short one sees a new
// server day while the player is still new: every timed claim comes back at once then.
constexpr long kStartBeforeMidnight = 20 * 60;
// From the start to the server's midnight, and a few minutes for the next day's daily.
constexpr double kHoursToTheNextDaily = 0.4;
constexpr long kLookEvery = 4;
// How far game time may run ahead of the wall clock while a call waits: an answer in a tenth of
// a second of a fast machine costs nothing, a loaded server's slow one is waited for.
constexpr double kAheadOfAnswers = 3;

class Lines : public platform::Log {
 public:
  void info(std::string_view line) override { add(line); }
  void warning(std::string_view line) override { add(line); }
  void add(std::string_view line) {
    all.emplace_back(line);
    if (all.size() > 400) all.pop_front();
    if (line.find("CreditRefused") != std::string_view::npos) refused.emplace_back(line);
  }
  std::string tail() const {
    std::string out;
    for (const auto& l : all) out += l + "\n";
    return out;
  }
  std::deque<std::string> all;
  std::vector<std::string> refused;
};

// The device's clocks, moved with game time from the server's own time at the start.
class GameClock : public platform::Clock {
 public:
  platform::TimePoint utcNow() const override { return at; }
  platform::TimePoint localNow() const override { return at; }
  platform::TimePoint at;
};

// Keeps the server's clock on start + game time through the test-mode clock route.
class ServerClock {
 public:
  // Moves the server's clock on to the next `timeOfDay` (seconds after midnight) first.
  ServerClock(unsigned short port, long timeOfDay) : http_(port) {
    const auto now = shift(0).at("time").get<std::string>();
    const long today = std::stol(now.substr(11, 2)) * 3600 + std::stol(now.substr(14, 2)) * 60 +
                       std::stol(now.substr(17, 2));
    const auto r = shift(((timeOfDay - today) % 86400 + 86400) % 86400);
    start_ = r.at("time").get<std::string>();
    base_ = shifted_;
    wallStart_ = std::chrono::steady_clock::now();
  }
  nlohmann::json shift(long seconds) {
    auto r = http_.post("/admin/v1/test/clock", {{"shift_seconds", seconds}}, kAdminToken);
    if (r.status != 200) throw std::runtime_error("clock shift: " + r.body);
    shifted_ = r.json.at("shift_seconds").get<long>();
    return r.json;
  }
  // The server's clock runs on the wall clock; the shift makes up the rest of game time.
  // Time the player spent away from the game: on every clock but game time.
  void away(double seconds) { away_ += seconds; }
  double awaySeconds() const { return away_; }
  void follow(double gameSeconds) {
    gameSeconds += away_;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
    const long want = base_ + static_cast<long>(std::floor(gameSeconds - wall));
    if (want > shifted_) shift(want - shifted_);
  }
  const std::string& startText() const { return start_; }

 private:
  Http http_;
  std::string start_;
  std::chrono::steady_clock::time_point wallStart_;
  long shifted_ = 0, base_ = 0;
  double away_ = 0;
};

platform::TimePoint parseUtc(const std::string& text) {
  std::tm tm{};
  std::istringstream in(text);
  in >> std::get_time(&tm, "%Y-%m-%dT%H:%M:%SZ");
  return std::chrono::system_clock::from_time_t(timegm(&tm));
}

fs::path freshDir() {
  std::string pattern = (fs::temp_directory_path() / "hilo-honest-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

// One install of the game with the desktop's real services, drawn into memory.
class Install {
 public:
  Install(const std::string& server, platform::TimePoint start)
      : dir_(freshDir()),
        store_((dir_ / "store.sqlite").string()),
        device_("honest-device", &log),
        ads_(services::DesktopAdSettings{}, &device_, 7),
        http_(post()),
        backend_(post(), {server, "HILO"}),
        outbox_(store_) {
    clock_.at = start;
    // What the game opens (a store page, an ad's partner) is where the player goes next.
    device_.opener = [this](const std::string& target) { opened.push_back(target); };
    credentials_ = services::openDesktopCredentials(dir_, &log);
    services_.store = &store_;
    services_.log = &log;
    services_.clock = &clock_;
    services_.device = &device_;
    services_.http = &http_;
    services_.json = &json_;
    services_.backend = &backend_;
    services_.ads = &ads_;
    services_.credentials = credentials_.get();
    outbox_.setSender("form", services::formSender(http_, [this] { return backend_.session(); }));
    outbox_.setSender("balance", services::balanceSender(backend_));
    services_.outbox = &outbox_;
    ads_.post = post();
    engine = std::make_unique<engine::Engine>(services_);
    scenes::registerScenes(*engine);
    engine->setReachability(engine::Reachability::Local);
    engine->onSceneBuilt = [server](engine::Scene& s) { scenes::pointServicesAt(s, server); };

    ImGui::CreateContext();
    auto& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = {540, 960};
    io.DeltaTime = static_cast<float>(kFrame);
    fonts_.bold = fonts_.regular = {io.Fonts->AddFontDefault()};
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    view = std::make_unique<app::SceneView>(fonts_);
    view->setAds(&ads_);
  }
  ~Install() {
    engine->unloadScene();
    view.reset();
    ImGui::DestroyContext();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // One frame of game time, then the view draws it when the player looks.
  void frame(bool draw) {
    engine->frame(kFrame);
    ads_.tick(kFrame);
    clock_.at += std::chrono::microseconds(static_cast<long>(kFrame * 1e6));
    if (!draw) return;
    ImGui::NewFrame();
    view->draw(*engine, 540, 960, engine->time());
    ImGui::Render();
  }

  // The player leaves for another app for `seconds` (no game time passes) and installs `package`
  // meanwhile, as the window's focus and minimise events tell the engine.
  void away(double seconds, const std::string& package = {}) {
    engine->setFocus(false);
    engine->setPaused(true);
    clock_.at += std::chrono::seconds(static_cast<long>(seconds));
    if (!package.empty()) {
      installed_.push_back(package);
      device_.setInstalledPackages(installed_);
    }
    engine->setPaused(false);
    engine->setFocus(true);
  }

  // Whether the player can press NAME now: drawn, enabled, and what a press at its centre reaches.
  bool pressable(const std::string& name) const {
    const auto r = view->rectOf(name);
    if (!r) return false;
    const auto c = r->centre();
    const engine::GameObject* top = view->objectAt(c.x, c.y);
    // What is laid out on a button is its face: a press there is the button's.
    if (top && top->name() != name && top->parent() && top->parent()->name() == name)
      top = top->parent();
    if (!top || top->name() != name) return false;
    const auto* b = top->get<engine::Button>();
    return b && b->interactable;
  }
  void tap(const std::string& name) {
    const auto c = view->rectOf(name)->centre();
    view->pointerDown(c.x, c.y);
    view->pointerUp(c.x, c.y);
  }
  std::string drawn() const {
    std::string out;
    for (const auto& d : view->drawnItems())
      out +=
          (d.object ? d.object->name() : std::string("(ad)")) + (d.takesPointer ? "*" : "") + " ";
    return out;
  }
  std::string text(const std::string& name) const {
    const auto* o = engine->scene()->findByName(name);
    const auto* t = o ? o->get<engine::Text>() : nullptr;
    return t ? t->text : "";
  }
  // A number the player reads on screen; -1 when it is not drawn or not a number.
  int number(const std::string& name) const {
    if (!view->rectOf(name)) return -1;
    const auto* o = engine->scene()->findByName(name);
    const auto* t = o ? o->get<engine::Text>() : nullptr;
    if (!t || t->text.empty()) return -1;
    try {
      return std::stoi(t->text);
    } catch (const std::exception&) {
      return -1;
    }
  }
  std::string scene() const { return engine->scene() ? engine->scene()->name() : ""; }
  // Calls to the server whose answer the game has not handled yet.
  std::size_t unanswered() const { return http_.unanswered() + backend_.unanswered(); }
  const services::DesktopAds& ads() const { return ads_; }
  platform::Store& store() { return store_; }

  Lines log;
  std::vector<std::string> opened;
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<app::SceneView> view;

 private:
  services::MainThreadPost post() {
    return [this](std::function<void()> work) { engine->post(std::move(work)); };
  }

  fs::path dir_;
  platform::Services services_;
  services::SqliteStore store_;
  GameClock clock_;
  services::DesktopDevice device_;
  services::DesktopAds ads_;
  services::JsonReader json_;
  std::unique_ptr<platform::Credentials> credentials_;
  services::CurlHttp http_;
  services::HttpBackend backend_;
  services::StoreOutbox outbox_;
  app::Fonts fonts_;
  std::vector<std::string> installed_;
};

// What the player presses, most urgent first, and when: a claim only while its tile offers it,
// the clicky game only with clicky points, the hearts' video only with no hearts left. The bets
// come last, chosen by the face.
struct Choice {
  std::string name;
  std::function<bool(const Install&)> when = [](const Install&) { return true; };
};

bool offered(const Install& i, const char* bigText) {
  return i.view->rectOf(bigText).has_value();
}

const std::vector<Choice>& choices() {
  static const std::vector<Choice> list = {
      {"Privacy_Policy_Page_Accept"},
      {"Play_Button"},
      {"CloseRoundLosePopupBoard_Button"},
      {"ClaimStaminasButton"},
      // Out of hearts, or nearly: videos until there are 20 to spare, back to back.
      {"Play_Ads_Button", [](const Install& i) { return i.number("staminaCountText") < 20; }},
      {"CloseStaminaRewardPage_Button"},
      {"BackFromClickyGameOk_Button"},
      {"ClickyGameCoinClaim_Button"},
      {"Clicky_Button"},
      {"WatchAdForStartClickyGame_Button"},
      {"Start_Playing_Clicky_Game_Button",
       [](const Install& i) { return i.number("clickyPointCountText") > 0; }},
      {"Close_Clicky_Game_Page_Button",
       [](const Install& i) { return i.number("clickyPointCountText") == 0; }},
      {"DailyCheckInButton",
       [](const Install& i) { return offered(i, "Daily_Check_In_Big_Text"); }},
      {"HourlyCheckInButton",
       [](const Install& i) { return offered(i, "Hourly_Check_In_Big_Text"); }},
      {"VideoOffers1Button",
       [](const Install& i) { return offered(i, "Video_Offers_1_Big_Text"); }},
      {"VideoOffers2Button",
       [](const Install& i) { return offered(i, "Video_Offers_2_Big_Text"); }},
      {"HideFailedToCompleteBonusStepsPage_Button"},
      {"Incentivize_Rate_This_App_Page_Rate"},
      {"Rate_This_App_Page_Rate"},
      {"Watch_Bonus_Rewarded_Video_Ad_Button"},
      {"Open_Clicky_Page_Button",
       [](const Install& i) { return i.number("clickyPointCountText") > 0; }},
      {"OpenStaminaRewardPage_Button",
       [](const Install& i) {
         const int hearts = i.number("staminaCountText");
         return i.view->rectOf("Guard_Play_Button") || (hearts >= 1 && hearts <= 2);
       }},
  };
  return list;
}

double sessionHours() {
  const char* set = std::getenv("HILO_HONEST_PLAY_HOURS");
  const double hours = set && *set ? std::atof(set) : kSessionHours;
  return hours > 0 ? hours : kSessionHours;
}

// What a session of `hours` must earn at the least: `perHourAndAHalf` in a game hour and a half,
// in proportion.
int atLeast(double perHourAndAHalf, double hours) {
  return static_cast<int>(std::floor(perHourAndAHalf * hours / 1.5));
}

std::string refusals(unsigned short port) {
  Http admin(port);
  return admin.post("/admin/v1/signals", nlohmann::json::object(), kAdminToken).body;
}

// The player's credits on the server, as amount -> count, by code, read a page at a time.
std::map<std::string, std::map<int, int>> credits(unsigned short port, const std::string& player) {
  Http admin(port);
  std::map<std::string, std::map<int, int>> out;
  for (std::int64_t after = 0;;) {
    const auto r =
        admin.post("/admin/v1/ledger", {{"player_id", player}, {"after", after}, {"limit", 1000}},
                   kAdminToken);
    const auto& rows = r.json.at("ledger");
    if (rows.empty()) return out;
    for (const auto& row : rows) {
      if (row.at("reason") == "add") ++out[row.at("code")][row.at("delta").get<int>()];
      after = row.at("id").get<std::int64_t>();
    }
  }
}

TEST(HonestPlay, HoursOfTheFastestHonestPlayAreNeverRefused) {
  if (test::ServerProcess::binary().empty()) GTEST_SKIP() << "this build has no hilo-server";
  test::ServerProcess server(
      // The test reads and shifts the server through admin calls of its own, many a second.
      {R"("test_mode": true, "admin_calls_per_minute": 0)",
       {std::string("HILO_ADMIN_TOKEN=") + kAdminToken}});
  ASSERT_FALSE(server.baseUrl().empty()) << "hilo-server did not start";
  // Every call of the test's own is the operator's, on the console's listener.
  const auto port = static_cast<unsigned short>(
      std::stoi(server.consoleUrl().substr(server.consoleUrl().rfind(':') + 1)));
  const double hours = sessionHours();
  const double sessionSeconds = hours * 3600;
  ServerClock serverClock(port, 86400 - kStartBeforeMidnight);
  const bool nextDay = hours >= kHoursToTheNextDaily;
  Install install(server.baseUrl(), parseUtc(serverClock.startText()));

  install.engine->loadSceneNow(scenes::kStartScene);
  install.engine->runStarts();
  std::map<std::string, int> presses;
  auto pressed = [&] {
    std::string out;
    for (const auto& [name, n] : presses) out += name + " " + std::to_string(n) + ", ";
    return out;
  };
  double lastPress = 0;
  bool bonusVideo = false;
  int partnerApps = 0;
  const auto wallStart = std::chrono::steady_clock::now();
  // Since when calls have been waiting for their answers: wall clock and game time.
  std::optional<std::pair<std::chrono::steady_clock::time_point, double>> waiting;
  for (long frame = 0; install.engine->time() < sessionSeconds; ++frame) {
    // The player looks at every few frames, so reacts within a fifteenth of a second.
    const bool look = frame % kLookEvery == 0;
    install.frame(look);
    const double now = install.engine->time();
    if (install.unanswered() == 0) {
      waiting.reset();
    } else if (!waiting) {
      waiting.emplace(std::chrono::steady_clock::now(), now);
    } else {
      const double ahead =
          (now - waiting->second) -
          std::chrono::duration<double>(std::chrono::steady_clock::now() - waiting->first).count();
      if (ahead > kAheadOfAnswers)
        std::this_thread::sleep_for(std::chrono::duration<double>(ahead - kAheadOfAnswers));
    }
    if (frame % 300 == 0) serverClock.follow(now);
    if (!look) continue;

    if (!install.opened.empty()) {
      // The partner's app of a tapped ad: installed and played for the bonus's 75 s; a store
      // page: the rating written there in the 20 s the rating asks for.
      const bool partner =
          install.opened.front().rfind(services::DesktopAdSettings{}.partnerUrl, 0) == 0;
      install.opened.clear();
      const double seconds = partner ? kBonusAway : kRatingAway;
      install.away(seconds, partner ? "com.partner.app" + std::to_string(++partnerApps) : "");
      serverClock.away(seconds);
      serverClock.follow(now);
      ++presses[partner ? "(away in the partner's app)" : "(away on the store page)"];
      continue;
    }
    std::string press;
    if (const auto& ad = install.ads().showing()) {
      if (bonusVideo && install.view->rectOf("Ad_Page")) {
        // The bonus asks for its ad tapped, 75 s in the partner's app and that app installed.
        bonusVideo = false;
        press = "Ad_Page";
      } else if (!ad->rewarded || ad->remaining <= 0) {
        // A rewarded video pays only when watched to the end; any other ad is closed at once.
        press = "Ad_Close";
      }
    } else {
      for (const auto& c : choices())
        if (install.pressable(c.name) && c.when(install)) {
          press = c.name;
          break;
        }
      if (press.empty()) {
        // The bet the face favours.
        auto* dc = install.engine->scene()->findObjectOfType<game::DiceController>();
        const std::string bet =
            dc && dc->previousDiceDotCount <= 3 ? "Play_Button_Hi" : "Play_Button_Lo";
        if (install.pressable(bet)) press = bet;
      }
    }
    if (!press.empty()) {
      install.tap(press);
      ++presses[press];
      if (press == "Watch_Bonus_Rewarded_Video_Ad_Button") bonusVideo = true;
      lastPress = now;
    }
    // Two minutes of game time: with the pacing above, a slow answer's wait is in it at the wall
    // clock's pace.
    ASSERT_LT(now - lastPress, 120)
        << "nothing to press for two minutes of game time in " << install.scene()
        << "; drawn: " << install.drawn() << "\npressed: " << pressed()
        << "\nrefused: " << refusals(port) << "\n"
        << install.log.tail();
  }
  // The last answers land, and a clicky game's coins, which the coin text takes only when the
  // player claims them, are claimed. Bounded in real time: a loaded machine answers slowly.
  Http admin(port);
  const std::string player = install.store().getText(keys::kPlayerId, "");
  auto serverCoins = [&] {
    const auto r = admin.post("/admin/v1/balances", {{"player_id", player}}, kAdminToken);
    return r.status == 200 ? std::to_string(r.json.at("currencies").at("CO").get<int>()) : "?";
  };
  const auto settleBy = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (long frame = 0; std::chrono::steady_clock::now() < settleBy; ++frame) {
    install.frame(frame % kLookEvery == 0);
    // A clicky game that ends with the session shows its ad over the claim first: closed as the
    // player closes it, a video once watched to the end.
    if (const auto& ad = install.ads().showing()) {
      if ((!ad->rewarded || ad->remaining <= 0) && install.view->rectOf("Ad_Close"))
        install.tap("Ad_Close");
    } else if (install.pressable("ClickyGameCoinClaim_Button")) {
      install.tap("ClickyGameCoinClaim_Button");
    }
    if (frame % 60 == 59 && serverCoins() == install.text("coinCountText")) break;
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  std::cout << "honest play: " << hours << " game hours, " << serverClock.awaySeconds()
            << " s away, in " << wall << " s: " << pressed() << "\n";

  EXPECT_TRUE(install.log.refused.empty()) << install.log.refused.front();
  ASSERT_EQ(player.size(), 16u);
  const auto signals = admin.post("/admin/v1/signals", {{"player_id", player}}, kAdminToken);
  ASSERT_EQ(signals.status, 200) << signals.body;
  EXPECT_TRUE(signals.json.at("signals").empty()) << signals.body;

  // Every kind of credit was earned, each as often as the session allows: an hour and a half's
  // counts in proportion to the session.
  auto co = credits(port, player);
  std::string ledger;
  for (const auto& [code, amounts] : co)
    for (const auto& [amount, n] : amounts)
      ledger += code + " +" + std::to_string(amount) + " x" + std::to_string(n) + ", ";
  std::cout << "credits: " << ledger << "\n";
  EXPECT_GE(co["CO"][1], atLeast(500, hours)) << ledger;  // won rounds (and one-tap clicky games)
  EXPECT_EQ(co["CO"][30], nextDay ? 2 : 1) << ledger;   // daily: the first day's and the next day's
  EXPECT_GE(co["CO"][5], atLeast(8, hours)) << ledger;  // both video offers
  EXPECT_GE(co["NU"][1], atLeast(12, hours)) << ledger;  // every timed claim: daily, hourly, videos
  EXPECT_GE(co["CO"][100], atLeast(10, hours)) << ledger;  // bonuses
  EXPECT_GE(co["CP"][1], atLeast(20, hours)) << ledger;    // every fourth win in a row
  EXPECT_GE(co["ST"].size(), 3u) << ledger;                // hearts videos of several sizes
  EXPECT_EQ(co["RP"][100], 1) << ledger;                   // the accepted rating

  // Nothing lost or doubled: what the game shows is the server's balance.
  const auto balances = admin.post("/admin/v1/balances", {{"player_id", player}}, kAdminToken);
  EXPECT_EQ(std::to_string(balances.json.at("currencies").at("CO").get<int>()),
            install.text("coinCountText"))
      << balances.body;
}

}  // namespace
}  // namespace hilo
