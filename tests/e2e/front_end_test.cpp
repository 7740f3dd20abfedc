// The front end without a window: ImGui draws into memory, pointer presses go through
// SceneView's routing as the window's events do, and the settings file reaches the controllers.
#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <fstream>

#include "app/SceneView.h"
#include "app/Settings.h"
#include "engine/Engine.h"
#include "engine/Widgets.h"
#include "home/ClickyGameScript.h"
#include "platform/Services.h"
#include "scenes/Scenes.h"
#include "services/DesktopAds.h"
#include "services/DesktopDevice.h"

namespace {

using hilo::engine::GameObject;

class FrontEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ImGui::CreateContext();
    auto& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = {540, 960};
    io.DeltaTime = 1.0f / 60;
    fonts_.bold = fonts_.regular = {io.Fonts->AddFontDefault()};
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    view_ = std::make_unique<hilo::app::SceneView>(fonts_);
    hilo::scenes::registerScenes(engine_);
    engine_.onSceneBuilt = [this](hilo::engine::Scene& s) {
      errors_ = settings_.apply(s.behaviours());
    };
  }
  void TearDown() override { ImGui::DestroyContext(); }

  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      engine_.frame(1.0 / 60);
      ImGui::NewFrame();
      view_->draw(engine_, 540, 960, engine_.time());
      ImGui::Render();
    }
  }
  void tap(const std::string& name) {
    const auto r = view_->rectOf(name);
    ASSERT_TRUE(r) << name << " is not drawn";
    const ImVec2 c = r->centre();
    view_->pointerDown(c.x, c.y);
    view_->pointerUp(c.x, c.y);
  }
  GameObject& object(const std::string& name) { return *engine_.scene()->findByName(name); }

  hilo::platform::Services services_;
  hilo::engine::Engine engine_{services_};
  hilo::app::Fonts fonts_;
  std::unique_ptr<hilo::app::SceneView> view_;
  hilo::app::Settings settings_;
  std::vector<std::string> errors_;
};

// A label laid out on a button is the button's face: a press on it is the button's.
TEST_F(FrontEnd, APressOnAButtonsFaceLabelClicksTheButton) {
  engine_.loadSceneNow("GameScene");
  engine_.runStarts();
  frames(310);  // the check-ins decide 5 s after the start
  auto* daily = object("DailyCheckInButton").get<hilo::engine::Button>();
  ASSERT_TRUE(daily->interactable);
  ASSERT_TRUE(view_->rectOf("Daily_Check_In_Big_Text"));
  tap("Daily_Check_In_Big_Text");
  frames(1);
  EXPECT_FALSE(daily->interactable) << "the claim's check disables the button";
}

TEST_F(FrontEnd, PressesReachOnlyWhatThePlayerSeesAndMayPress) {
  engine_.loadSceneNow("GameScene");
  engine_.runStarts();
  frames(130);  // the bets show 2 s after the start
  GameObject& bets = object("PlayButton_Enable_Disable");
  ASSERT_TRUE(bets.activeInHierarchy());

  // A dialog takes the press meant for the bet under it.
  GameObject& popup = object("Round_Lose_Popup_Board");
  popup.setActive(true);
  frames(1);
  tap("Play_Button_Hi");
  frames(1);
  EXPECT_TRUE(bets.activeInHierarchy());
  tap("CloseRoundLosePopupBoard_Button");
  frames(1);
  EXPECT_FALSE(popup.activeInHierarchy());

  // A button that is not interactable is drawn but does nothing.
  auto* hi = object("Play_Button_Hi").get<hilo::engine::Button>();
  hi->interactable = false;
  frames(1);
  tap("Play_Button_Hi");
  frames(1);
  EXPECT_TRUE(bets.activeInHierarchy());

  // Pressed and released on it: the round starts and the bets hide until the throw is read.
  hi->interactable = true;
  frames(1);
  tap("Play_Button_Hi");
  frames(1);
  EXPECT_FALSE(bets.activeInHierarchy());
  EXPECT_FALSE(view_->rectOf("Play_Button_Hi"));

  // A press that leaves the button before the release is no click.
  frames(170);
  ASSERT_TRUE(bets.activeInHierarchy());
  const auto r = view_->rectOf("Play_Button_Lo");
  ASSERT_TRUE(r);
  view_->pointerDown(r->centre().x, r->centre().y);
  view_->pointerUp(r->x - 40, r->centre().y);
  frames(1);
  EXPECT_TRUE(bets.activeInHierarchy());
}

TEST_F(FrontEnd, VibrationShakesTheDrawnContentsBriefly) {
  engine_.loadSceneNow("GameScene");
  engine_.runStarts();
  auto drawAt = [&](double now) {
    ImGui::NewFrame();
    view_->draw(engine_, 540, 960, now);
    ImGui::Render();
    return *view_->rectOf("Statistics_Bar");
  };
  const hilo::app::Rect still = drawAt(100);
  view_->shake(40, 100);
  const hilo::app::Rect shaken = drawAt(100.01);
  EXPECT_NE(shaken.x, still.x);
  EXPECT_EQ(shaken.w, still.w);
  // Over after a short while, whatever the vibration's length.
  EXPECT_EQ(drawAt(100.5).x, still.x);
}

TEST_F(FrontEnd, TypingInAFieldEndsTheEditWhenThePlayerClicksElsewhere) {
  hilo::engine::InputField* field = nullptr;
  int ended = 0;
  engine_.registerScene("Form", [&](hilo::engine::Scene& s) {
    GameObject& o = s.create("Email_InputField");
    o.layout = {140, 800, 800, 120, "", "input"};
    field = &o.add<hilo::engine::InputField>();
    field->placeholder = "email";
    field->onEndEdit.push_back({nullptr, "ended", [&] { ++ended; }});
  });
  engine_.loadSceneNow("Form");
  frames(1);
  const auto r = view_->rectOf("Email_InputField");
  ASSERT_TRUE(r);
  auto mouse = [&](ImVec2 at) {
    view_->pointerDown(at.x, at.y);
    view_->pointerUp(at.x, at.y);
    frames(1);
  };
  mouse(r->centre());
  EXPECT_TRUE(view_->editing());
  EXPECT_TRUE(view_->textInput("ann@hilo.gamx"));
  view_->editKey("backspace");
  view_->textInput("e");
  frames(1);
  // Each keystroke changes the field at once; the edit ends only when the player clicks away.
  EXPECT_EQ(ended, 0);
  EXPECT_EQ(field->text, "ann@hilo.game");
  mouse({10, 10});
  EXPECT_FALSE(view_->editing());
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(field->text, "ann@hilo.game");
}

TEST_F(FrontEnd, AnAdPageTakesEveryPressAndOnlyItsCloseButtonEndsIt) {
  hilo::services::DesktopDevice device("test-device", nullptr);
  std::vector<std::string> opened;
  device.opener = [&](const std::string& url) { opened.push_back(url); };
  hilo::services::DesktopAds ads({}, &device);
  ads.post = [this](std::function<void()> work) { engine_.post(std::move(work)); };
  view_->setAds(&ads);
  engine_.loadSceneNow("GameScene");
  engine_.runStarts();
  frames(130);
  ads.showRewardedVideo("test");
  frames(1);
  ASSERT_TRUE(ads.showing());

  // The bets lie under the ad page: a press there reaches neither them nor the ad.
  tap("Play_Button_Hi");
  frames(1);
  EXPECT_TRUE(object("PlayButton_Enable_Disable").activeInHierarchy());
  EXPECT_TRUE(opened.empty());
  // A press on the picture is a click on the ad; the ad stays.
  tap("Ad_Page");
  frames(1);
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_TRUE(ads.showing());

  tap("Ad_Close");
  frames(1);
  EXPECT_FALSE(ads.showing());
  EXPECT_FALSE(view_->rectOf("Ad_Page"));
}

TEST_F(FrontEnd, LongTextScrollsByWheelAndDragWithinItsEndsAndOnlyUnderThePointer) {
  engine_.loadSceneNow("HelpScene");
  engine_.runStarts();
  frames(1);
  tap("How_To_Play_Page_Button");
  frames(1);
  const std::string text = "How_To_Play_Page_Text";
  const auto r = view_->rectOf(text);
  ASSERT_TRUE(r);
  EXPECT_EQ(view_->scrollOf(text), 0.0f);

  // Up from the top, or a wheel over the close button, moves nothing.
  view_->wheel(r->centre().x, r->centre().y, 3);
  const auto close = view_->rectOf("How_To_Play_Page_Close_Button");
  ASSERT_TRUE(close);
  view_->wheel(close->centre().x, close->centre().y, -3);
  frames(1);
  EXPECT_EQ(view_->scrollOf(text), 0.0f);

  view_->wheel(r->centre().x, r->centre().y, -1);
  frames(1);
  EXPECT_EQ(view_->scrollOf(text), 120.0f);

  // A drag upwards of 100 window pixels is 200 canvas units at this window's scale.
  view_->pointerDown(r->centre().x, r->centre().y);
  view_->pointerMove(r->centre().x, r->centre().y - 100);
  view_->pointerUp(r->centre().x, r->centre().y - 100);
  frames(1);
  EXPECT_NEAR(*view_->scrollOf(text), 320.0f, 0.01f);

  // Never past the end; the page opens at the top again after a close.
  view_->wheel(r->centre().x, r->centre().y, -100);
  frames(1);
  const float end = *view_->scrollOf(text);
  EXPECT_GT(end, 320.0f);
  view_->wheel(r->centre().x, r->centre().y, -1);
  frames(1);
  EXPECT_EQ(view_->scrollOf(text), end);
  tap("How_To_Play_Page_Close_Button");
  frames(1);
  EXPECT_FALSE(view_->scrollOf(text));
  tap("How_To_Play_Page_Button");
  frames(1);
  EXPECT_EQ(view_->scrollOf(text), 0.0f);
}

TEST_F(FrontEnd, SettingsFileOverridesConfiguredValuesAndNamesUnknownFields) {
  const auto file = std::filesystem::temp_directory_path() / "hilo-settings-test.json";
  std::ofstream(file) << R"({"DiceController.DiceDotCount": 4, "DiceController.noSuchField": "x",
                            "DiceController.totalWinCount": "many"})";
  std::string error;
  ASSERT_TRUE(settings_.load(file.string(), error)) << error;
  engine_.loadSceneNow("GameScene");
  auto* dc = engine_.scene()->findByName("DiceController");
  ASSERT_NE(dc, nullptr);
  hilo::engine::Behaviour* controller = nullptr;
  for (auto* b : engine_.scene()->behaviours())
    if (std::string(b->typeName()) == "DiceController") controller = b;
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->fields().field("DiceDotCount")->get(), "4");
  EXPECT_EQ(errors_, (std::vector<std::string>{
                         "settings: DiceController has no field noSuchField",
                         "settings: DiceController.totalWinCount cannot hold \"many\""}));

  std::ofstream(file) << R"({"NoDot": 1})";
  EXPECT_FALSE(settings_.load(file.string(), error));
  EXPECT_NE(error.find("Controller.field"), std::string::npos) << error;
  std::filesystem::remove(file);
}

}  // namespace

TEST_F(FrontEnd, TheSpaceBarTapsTheClickyButtonOnlyWhenThePlayerCouldPressIt) {
  engine_.loadSceneNow("GameScene");
  engine_.runStarts();
  frames(130);
  auto* clicky = engine_.scene()->findObjectOfType<hilo::game::ClickyGameScript>();
  ASSERT_NE(clicky, nullptr);
  // The page is closed: the key reaches nothing.
  view_->keyDown("space");
  EXPECT_EQ(clicky->clickyButtonClicksCount, 0);

  tap("Open_Clicky_Page_Button");
  frames(1);
  clicky->UserPermitedToPlayClickyGameFunction();  // a game ready, as the start check leaves it
  frames(1);
  view_->keyDown("space");
  EXPECT_EQ(clicky->clickyButtonClicksCount, 1);
  frames(1);
  view_->keyDown("space");  // inside the 0.2 s lock
  EXPECT_EQ(clicky->clickyButtonClicksCount, 1);
  frames(13);
  tap("Clicky_Button");  // the mouse and the key press the same button
  frames(13);
  view_->keyDown("space");
  EXPECT_EQ(clicky->clickyButtonClicksCount, 3);

  // A notice over the page takes the key as it takes presses.
  clicky->No_Clicky_Points_Page->setActive(true);
  frames(13);
  view_->keyDown("space");
  EXPECT_EQ(clicky->clickyButtonClicksCount, 3);
}

TEST(DesktopInstalledApps, TheSettingsListJoinsInstalledAndIsReadAgainWhenTheFileChanges) {
  const auto file = std::filesystem::temp_directory_path() / "hilo-installed-test.json";
  std::ofstream(file) << R"({"installed": ["com.b", "com.c"]})";
  hilo::app::InstalledApps apps(file.string());
  hilo::services::DesktopDevice device("test-device", nullptr);
  device.setInstalledPackages({"com.a", "com.b"});
  device.installedSource = [&apps] { return apps.read(); };
  EXPECT_EQ(device.installedPackages(), (std::vector<std::string>{"com.a", "com.b", "com.c"}));
  EXPECT_TRUE(device.isInstalled("com.c"));

  // An app installed while the game runs counts at the next look.
  std::ofstream(file) << R"({"installed": ["com.b", "com.c", "com.partner"]})";
  EXPECT_EQ(device.installedPackages().size(), 4u);
  // A file that no longer reads keeps the last list; one that reads again replaces it.
  std::ofstream(file) << R"({"installed": "com.x")";
  EXPECT_EQ(device.installedPackages().size(), 4u);
  std::ofstream(file) << R"({"installed": []})";
  EXPECT_EQ(device.installedPackages(), (std::vector<std::string>{"com.a", "com.b"}));

  hilo::app::Settings settings;
  std::string error;
  std::ofstream(file) << R"({"installed": [""]})";
  EXPECT_FALSE(settings.load(file.string(), error));
  EXPECT_NE(error.find("package ids"), std::string::npos) << error;
  std::filesystem::remove(file);
}
