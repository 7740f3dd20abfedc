// The text table: defaults, the title's wording over them, values filled in, and keys that name
// nothing reported, label keys included.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "scenes/SceneTexts.h"
#include "scenes/Scenes.h"
#include "shared/Texts.h"

namespace hilo::shared {
namespace {

// The text table is shared by the whole process, so the fixture's destructor empties the title's
// wording after each test, failed ones included. Tests set wording and read it back through
// text(), or pass it through setTitleTexts, which also knows the labels of the registered scenes.
// A scene built afterwards carries the new label.
struct TextsTest : ::testing::Test {
  ~TextsTest() override { setTexts({}); }
};

TEST_F(TextsTest, WordingOverDefaultsAndValuesFilledIn) {
  EXPECT_EQ(text("toast.ratingCredited"), "Successfully credited 50 Coins.");
  EXPECT_EQ(text("toast.heartsCredited", {{"hearts", "7"}}), "successfylly credited 7 hearts");
  setTexts({{"toast.heartsCredited", "{hearts} coeurs, {hearts} !"}});
  // Both places are filled, and the value is itself "{hearts}" to show that inserted text is not
  // searched again; repeated replacement would never end.
  EXPECT_EQ(text("toast.heartsCredited", {{"hearts", "{hearts}"}}), "{hearts} coeurs, {hearts} !");
  EXPECT_EQ(text("toast.ratingCredited"), "Successfully credited 50 Coins.");  // left out
  // An empty table brings the default back, so setTexts replaces the earlier wording and does not
  // add to it.
  setTexts({});
  EXPECT_EQ(text("toast.heartsCredited", {{"hearts", "5"}}), "successfylly credited 5 hearts");
  // An unknown key reads as itself.
  EXPECT_EQ(text("no.such.key"), "no.such.key");
}

TEST_F(TextsTest, KeysThatNameNoTextNorLabelAreReported) {
  engine::Engine engine;
  // Scenes are registered first, because label keys such as "HomeScene/Play_Button" are checked
  // against them.
  scenes::registerScenes(engine);
  const auto unknown = scenes::setTitleTexts(engine, {{"toast.noVideos", "a"},
                                                      {"HomeScene/Play_Button", "JOUER"},
                                                      {"HomeScene/No_Such_Object", "b"},
                                                      {"NoScene/Play_Button", "c"},
                                                      {"toast.nothing", "d"}});
  // An unknown scene, an unknown object in a known scene and an unknown plain key are all
  // reported; the two valid keys are not, and still take effect.
  EXPECT_EQ(unknown, (std::vector<std::string>{"HomeScene/No_Such_Object", "NoScene/Play_Button",
                                               "toast.nothing"}));
  EXPECT_EQ(text("toast.noVideos"), "a");
  // A label takes the wording when its scene is built.
  auto home = engine.buildContent("HomeScene");
  EXPECT_EQ(home->findByName("Play_Button")->layout.label, "JOUER");
}

TEST_F(TextsTest, EveryLabelIsListedOnceWithItsText) {
  engine::Engine engine;
  scenes::registerScenes(engine);
  const auto labels = scenes::sceneTexts(engine);
  std::set<std::string> keys;
  // insert() returns false in second for a key already in the set, so a label listed twice fails
  // and names its key.
  for (const auto& [key, label] : labels) EXPECT_TRUE(keys.insert(key).second) << key;
  // Pins one known pair, which an empty list would fail although it passes the loop above.
  EXPECT_TRUE(std::count(labels.begin(), labels.end(),
                         std::pair<std::string, std::string>("GameScene/Win_Show_Text_Background",
                                                             "You won a coin!")));
}

}  // namespace
}  // namespace hilo::shared
