// The start-up against a real hilo-server on loopback: the real engine, scenes and controllers
// over the real services (libcurl HTTP, the HTTP backend client, the SQLite store), headless.
// A new device gets an account, its player id is stored, and the home scene is reached.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "scenes/Scenes.h"
#include "scenes/StartupParts.h"
#include "services/CurlHttp.h"
#include "services/DesktopDevice.h"
#include "services/HttpBackend.h"
#include "services/JsonReader.h"
#include "services/SqliteStore.h"
#include "services/SystemClock.h"
#include "shared/StoreKeys.h"
#include "support/MainQueue.h"
#include "support/ServerProcess.h"

namespace hilo {
namespace {

namespace fs = std::filesystem;

class Lines : public platform::Log {
 public:
  void info(std::string_view line) override { lines.emplace_back(line); }
  void warning(std::string_view line) override { lines.emplace_back(line); }
  bool has(std::string_view line) const {
    for (const auto& l : lines)
      if (l == line) return true;
    return false;
  }
  std::vector<std::string> lines;
};

// A folder of its own, so that runs of other build trees never share a store.
fs::path freshDir() {
  std::string pattern = (fs::temp_directory_path() / "hilo-startup-e2e-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

// One install of the game: a data folder with its store, and the real services.
class Install {
 public:
  Install(const std::string& server, const std::string& deviceId)
      : dir_(freshDir()),
        store_((dir_ / "store.sqlite").string()),
        device_(deviceId, &log),
        http_(post()),
        backend_(post(), {server, "HILO"}) {
    services_.store = &store_;
    services_.log = &log;
    services_.clock = &clock_;
    services_.device = &device_;
    services_.http = &http_;
    services_.json = &json_;
    services_.backend = &backend_;
    scenes::registerScenes(engine);
    // The scene content's addresses, pointed at this server's port.
    engine.onSceneBuilt = [server](engine::Scene& s) { scenes::pointServicesAt(s, server); };
  }
  ~Install() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Runs frames of 1/60 s until `done` holds; a bound on waiting, not a measurement, in real time:
  // a loaded machine's server answers in seconds, not frames.
  bool runUntil(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      if (done()) return true;
      engine.frame(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }
  std::string scene() const { return engine.scene() ? engine.scene()->name() : ""; }
  platform::Store& store() { return store_; }

  Lines log;
  engine::Engine engine{services_};

 private:
  services::MainThreadPost post() {
    return [this](std::function<void()> work) { engine.post(std::move(work)); };
  }

  fs::path dir_;
  platform::Services services_;
  services::SqliteStore store_;
  services::SystemClock clock_;
  services::DesktopDevice device_;
  services::JsonReader json_;
  // Destroyed before the engine they post to.
  services::CurlHttp http_;
  services::HttpBackend backend_;
};

TEST(Startup, ANewDeviceGetsAnAccountAndReachesTheHomeScene) {
  if (test::ServerProcess::binary().empty()) GTEST_SKIP() << "this build has no hilo-server";
  test::ServerProcess server;
  ASSERT_FALSE(server.baseUrl().empty()) << "hilo-server did not start";
  Install install(server.baseUrl(), "e2e-device-1");

  install.engine.loadSceneNow(scenes::kStartScene);
  install.engine.runStarts();
  ASSERT_TRUE(install.runUntil([&] { return install.scene() == "HomeScene"; }))
      << "still in " << install.scene();
  EXPECT_TRUE(install.log.has("Connected"));
  EXPECT_TRUE(install.log.has("Successfully login"));

  const std::string playerId = install.store().getText(keys::kPlayerId);
  EXPECT_EQ(playerId.size(), 16u) << playerId;

  // The server knows the account: the same device logs in to the same player, not a new one.
  test::MainQueue queue;
  services::HttpBackend check(queue.poster(), {server.baseUrl(), "HILO"});
  platform::Lifetime life;
  std::optional<platform::LoginResult> again;
  check.loginWithDeviceId(
      life.token(), "e2e-device-1", true, [&](const platform::LoginResult& r) { again = r; },
      [](const platform::BackendError& e) { ADD_FAILURE() << e.code; });
  ASSERT_TRUE(queue.runUntil([&] { return again.has_value(); }));
  EXPECT_EQ(again->playerId, playerId);
  EXPECT_FALSE(again->created);

  // The home scene settles the country tier from the server's geolocation answer.
  ASSERT_TRUE(install.runUntil([&] { return install.store().getInt(keys::kCountryTier) != 0; }));
  const int tier = install.store().getInt(keys::kCountryTier);
  // The tier is stored at once; its "CT" add reaches the server a little later.
  int serverTier = -1;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (serverTier != tier && std::chrono::steady_clock::now() < until) {
    std::optional<platform::Balances> balances;
    check.getInventory(
        life.token(), [&](const platform::Balances& b) { balances = b; },
        [](const platform::BackendError& e) { ADD_FAILURE() << e.code; });
    ASSERT_TRUE(queue.runUntil([&] { return balances.has_value(); }));
    serverTier = balances->at("CT");
    for (int i = 0; serverTier != tier && i < 12; ++i) {
      install.engine.frame(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  EXPECT_EQ(serverTier, tier);
  EXPECT_EQ(install.scene(), "HomeScene");
}

TEST(Startup, AServerThatIsDownLeadsToTheNoConnectionScene) {
  // A port nothing listens on: both GETs of the first pass fail.
  Install install("http://127.0.0.1:9", "e2e-device-2");
  install.engine.loadSceneNow(scenes::kStartScene);
  install.engine.runStarts();
  ASSERT_TRUE(install.runUntil([&] { return install.scene() == "NoConnectionScene"; }))
      << "still in " << install.scene();
  EXPECT_TRUE(install.log.has("Again No connection"));
  EXPECT_TRUE(install.store().getText(keys::kPlayerId).empty());
}

}  // namespace
}  // namespace hilo
