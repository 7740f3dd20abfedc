// E-mail accounts end to end against a real hilo-server: the game's own scenes over the HTTP
// backend client and the desktop's sealed credential file register an account, enter with the
// stored credentials on the next run, log out, log in again through the form, and the home scene
// shows that account's balances each time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "accounts/AuthenticationScript.h"
#include "engine/Engine.h"
#include "home/HomeSceneScript.h"
#include "platform/Credentials.h"
#include "platform/Services.h"
#include "scenes/Scenes.h"
#include "services/DesktopCredentials.h"
#include "services/HttpBackend.h"
#include "shared/StoreKeys.h"
#include "sim/MemoryStore.h"
#include "sim/SimServices.h"
#include "support/ServerProcess.h"

namespace hilo {
namespace {

namespace fs = std::filesystem;

constexpr const char* kEmail = "e2e.player@example.org";
constexpr const char* kPassword = "Correct horse 9";

// One install: store and credentials outlive app runs; each run has its own engine and client.
struct Install {
  sim::EventLog events;
  sim::MemoryStore store;
  sim::SimLog log{events};
  sim::SimClock clock;
  sim::SimDevice device{events};
  sim::SimOutput output{events};
  fs::path dir;
  std::unique_ptr<services::SealedFileCredentials> credentials;

  Install() {
    dir = fs::temp_directory_path() /
          ("hilo-accounts-e2e-" +
           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    credentials = std::make_unique<services::SealedFileCredentials>(dir, &log);
  }
  std::string text(const char* key) const { return store.getText(key, ""); }
  ~Install() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

struct AppRun {
  platform::Services services;
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<services::HttpBackend> backend;

  AppRun(Install& install, const std::string& url) {
    services.store = &install.store;
    services.log = &install.log;
    services.clock = &install.clock;
    services.device = &install.device;
    services.credentials = install.credentials.get();
    engine = std::make_unique<engine::Engine>(services, install.output);
    backend = std::make_unique<services::HttpBackend>(
        [e = engine.get()](std::function<void()> f) { e->post(std::move(f)); },
        services::HttpBackendSettings{url, "HILO"});
    services.backend = backend.get();
    scenes::registerScenes(*engine);
  }
  // Frames at a pace that lets the real server answer in between.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      engine->frame(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  }
  template <class Pred>
  bool pumpUntil(Pred done) {
    // Bounded in real time: a loaded machine's server answers in seconds, not frames.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < until) frames(1);
    return done();
  }
  void load(const std::string& scene) {
    engine->loadSceneNow(scene);
    engine->runStarts();
  }
  std::string sceneName() const { return engine->scene() ? engine->scene()->name() : ""; }
  template <class T>
  T& controller() {
    auto* c = engine->scene()->findObjectOfType<T>();
    EXPECT_NE(c, nullptr);
    return *c;
  }
};

void setBalance(const test::ServerProcess& server, const std::string& player, const char* code,
                int value) {
  const std::string command = test::ServerProcess::binary() + " admin set-balance " + player + " " +
                              code + " " + std::to_string(value) + " --db " + server.dbPath() +
                              " > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The home scene shows `player` with these balances once its player-info answer is in.
void expectHomeShows(AppRun& run, const std::string& player, int coins, int stamina, int clicky) {
  ASSERT_TRUE(run.pumpUntil([&] { return run.sceneName() == "HomeScene"; }));
  auto& home = run.controller<game::HomeSceneScript>();
  ASSERT_TRUE(run.pumpUntil([&] { return home.nameTextValue->text == player; }))
      << "shown: " << home.nameTextValue->text;
  EXPECT_EQ(home.coinsTextValue->text, std::to_string(coins));
  EXPECT_EQ(home.staminasTextValue->text, std::to_string(stamina));
  EXPECT_EQ(home.clickyPointsTextValue->text, std::to_string(clicky));
}

TEST(AccountsAgainstServer, RegisterEnterAgainLogOutAndLogInShowTheAccountsBalances) {
  if (test::ServerProcess::binary().empty()) GTEST_SKIP() << "hilo-server is not built";
  test::ServerProcess server;
  ASSERT_FALSE(server.baseUrl().empty());
  Install install;
  std::string player;

  {
    // After a logout the scene opens with nothing stored: the automatic login fails.
    AppRun run(install, server.baseUrl());
    run.load("AuthenticationScene");
    auto& auth = run.controller<game::AuthenticationScript>();
    ASSERT_TRUE(run.pumpUntil([&] { return !auth.Loading_Page->activeSelf(); }));

    auth.GoToRegisterPageButton();
    auth.RegisterNameInputField->type("E2E Player");
    auth.RegisterEmailInputField->type("E2E.Player@Example.org");
    auth.RegisterPasswordInputField->type(kPassword);
    auth.RegisterConformPasswordInputField->type(kPassword);
    run.frames(35);
    ASSERT_TRUE(auth.Register_Button->interactable);
    auth.Register_Button->click();
    ASSERT_TRUE(run.pumpUntil([&] { return !auth.getPlayfabId.empty(); }));
    player = auth.getPlayfabId;
    EXPECT_EQ(install.text(keys::kUserEmail), kEmail);
    EXPECT_EQ(install.text(keys::kPlayerId), player);
    EXPECT_EQ(install.credentials->load(platform::kLoginPasswordSecret).value_or(""), kPassword);
    expectHomeShows(run, player, 0, 10, 0);
  }

  setBalance(server, player, "CO", 321);
  setBalance(server, player, "CP", 4);

  {
    // The next run that opens the scene enters with the stored credentials by itself.
    AppRun run(install, server.baseUrl());
    run.load("AuthenticationScene");
    expectHomeShows(run, player, 321, 10, 4);

    auto& home = run.controller<game::HomeSceneScript>();
    home.LogoutButton();
    home.ProceedUserLogoutButton();
    EXPECT_EQ(install.text(keys::kUserEmail), "");
    EXPECT_EQ(install.text(keys::kPlayerId), "");
    EXPECT_FALSE(install.credentials->load(platform::kLoginPasswordSecret));
    ASSERT_TRUE(run.pumpUntil([&] { return run.sceneName() == "AuthenticationScene"; }));

    auto& auth = run.controller<game::AuthenticationScript>();
    ASSERT_TRUE(run.pumpUntil([&] { return !auth.Loading_Page->activeSelf(); }));
    auth.LoginEmailInputField->type(kEmail);
    auth.LoginPasswordInputField->type(kPassword);
    run.frames(35);
    ASSERT_TRUE(auth.Login_Button->interactable);
    auth.Login_Button->click();
    expectHomeShows(run, player, 321, 10, 4);
    EXPECT_EQ(install.credentials->load(platform::kLoginPasswordSecret).value_or(""), kPassword);
  }

  // The password never reached the log or the persistent store.
  for (const auto& e : install.events.events())
    EXPECT_EQ(e.text.find(kPassword), std::string::npos) << e.kind << ": " << e.text;
  EXPECT_FALSE(install.store.has("SaveUserPassword"));
}

void setSetting(const test::ServerProcess& server, const char* key, const char* value) {
  const std::string command = test::ServerProcess::binary() + " admin set-setting " + key + " '" +
                              value + "' --db " + server.dbPath() + " > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The operator raises and clears the maintenance notice and publishes versions without a
// release: the home scene reads them at its start.
TEST(AccountsAgainstServer, RemoteSettingsRaiseAndClearMaintenanceAndPublishTheVersion) {
  if (test::ServerProcess::binary().empty()) GTEST_SKIP() << "hilo-server is not built";
  test::ServerProcess server;
  ASSERT_FALSE(server.baseUrl().empty());
  Install install;
  install.device.version = "1.0";

  struct Step {
    const char* key;
    const char* value;
    bool maintenance;
    bool update;
  };
  const Step steps[] = {
      {"LatestVersion", "1.0", false, false},
      {"ServerMaintenance", "true", true, false},
      {"ServerMaintenance", "", false, false},  // an empty value removes the setting
      {"LatestVersion", "1.1", false, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string(step.key) + "=" + step.value);
    setSetting(server, step.key, step.value);
    AppRun run(install, server.baseUrl());
    bool in = false;
    platform::Lifetime life;
    run.backend->loginWithDeviceId(
        life.token(), "settings-device", true, [&](const platform::LoginResult&) { in = true; },
        [](const platform::BackendError& e) { ADD_FAILURE() << e.code; });
    ASSERT_TRUE(run.pumpUntil([&] { return in; }));
    run.load("HomeScene");
    auto& home = run.controller<game::HomeSceneScript>();
    const auto& calls = install.events.events();
    const std::size_t before = calls.size();
    auto checked = [&] {
      for (std::size_t i = before; i < install.events.events().size(); ++i)
        if (install.events.events()[i].text.find("update page") != std::string::npos) return true;
      return false;
    };
    ASSERT_TRUE(run.pumpUntil(checked));
    EXPECT_EQ(home.Server_Maintenance_Page->activeSelf(), step.maintenance);
    EXPECT_EQ(home.Update_Now_Page->activeSelf(), step.update);
  }
}

}  // namespace
}  // namespace hilo
