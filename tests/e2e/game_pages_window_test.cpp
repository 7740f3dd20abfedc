// The game scene's own pages in a real window against a real hilo-server: the back key (Escape)
// opens the exit page and Keep playing closes it, the rules page opens and closes, the star opens
// the rating page whose Rate shows the cover with its bar, Later closes it, Help and Home leave
// the scene and Quit ends the app. Two visits with different seeds draw the die in two colours,
// and each screenshot shows the die's body in the colour the game drew. A third visit goes
// through the incentivised page, its failure notice and the exit page's way home.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "Pictures.h"
#include "Window.h"
#include "app/Png.h"
#include "game/DiceColorChangerScript.h"
#include "services/SqliteStore.h"
#include "shared/StoreKeys.h"

namespace fs = std::filesystem;

using hilo::test::colours;
using hilo::test::differingPixels;

namespace {

// The colour number the first die of the run drew, from its log line.
int firstColour(const std::string& output) {
  std::smatch m;
  static const std::regex line("Random Number Is  ([0-9]+)");
  return std::regex_search(output, m, line) ? std::stoi(m[1]) : 0;
}

// Pixels of the table area (where the die lies) that are the body colour `number` under some
// light: each channel the table's value times one factor.
std::size_t bodyPixels(const hilo::app::RgbImage& image, int number) {
  const auto colour = hilo::game::DiceColorChangerScript::colourOf(number);
  if (!colour) return 0;
  const float c[3] = {colour->r, colour->g, colour->b};
  const float top = std::max({c[0], c[1], c[2]});
  std::size_t n = 0;
  for (int y = image.height * 9 / 20; y < image.height * 9 / 10; ++y)
    for (int x = 0; x < image.width; ++x) {
      const auto* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 3];
      const float k = static_cast<float>(std::max({p[0], p[1], p[2]})) / (255 * top);
      if (k < 0.3f || k > 1.02f) continue;
      bool match = true;
      for (int i = 0; i < 3; ++i) match = match && std::fabs(p[i] - 255 * k * c[i]) <= 6;
      if (match) ++n;
    }
  return n;
}

// The game scene's connection watch probes the server.
class GamePages : public hilo::test::WindowTest {
 protected:
  hilo::test::Played visit(const std::string& name, int seed, bool settings = false) {
    hilo::test::Launch launch;
    launch.scene = "GameScene";
    launch.seed = seed;
    if (settings)
      launch.settings =
          R"({"DiceController.Show_Incentivize_Rating_Page_When_User_Have_More_Than_That_Coins": 0})";
    return play(name,
                hilo::test::stepFile("game-pages-" + name + ".txt", {{"DIR", dir().string()}}),
                launch);
  }
};

}  // namespace

TEST_F(GamePages, BackKeyExitPageRulesRatingHelpHomeQuitAndTheDieInItsColours) {
  auto shot = [&](const std::string& name) { return (dir() / (name + ".png")).string(); };
  const auto first = visit("first", 5);
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_FALSE(fs::exists(shot("after-quit"))) << "Quit did not end the app\n" << first.output;
  EXPECT_NE(first.output.find("opening https://"), std::string::npos) << first.output;

  auto read = [&](const std::string& name) {
    hilo::app::RgbImage image;
    EXPECT_TRUE(hilo::app::readPng(shot(name), image)) << name << "\n" << first.output;
    return image;
  };
  const auto dieA = read("die-a");
  const auto exit = read("exit");
  const auto closed = read("closed");
  // The countdown tiles above the table change on their own: pages are compared on the table
  // (rows 42 % to 90 %), which they cover and where the die lies.
  auto onTable = [](const hilo::app::RgbImage& a, const hilo::app::RgbImage& b) {
    return differingPixels(a, b, 0.42, 0.9);
  };
  // The exit page covers the table and hides the die; closing it brings both back.
  EXPECT_GT(onTable(dieA, exit), 20000u);
  EXPECT_LT(onTable(dieA, closed), onTable(dieA, exit) / 10);
  for (const char* page : {"rules", "rating", "cover", "rating-stays"}) {
    const auto image = read(page);
    EXPECT_GT(colours(image), 50u) << page;
    EXPECT_GT(onTable(image, closed), 20000u) << page;
  }
  // The cover's bar, then the rating page again once it goes; Later leaves the table.
  EXPECT_GT(onTable(read("cover"), read("rating")), 20000u);
  EXPECT_LT(onTable(read("rating-stays"), read("rating")), 2000u);
  EXPECT_LT(onTable(read("later"), closed), onTable(read("rating"), closed) / 10);

  // A second visit with another seed draws another colour for its first die.
  const auto second = visit("second", 8);
  ASSERT_EQ(second.status, 0) << second.output;
  const int a = firstColour(first.output);
  const int b = firstColour(second.output);
  ASSERT_GE(a, 1) << first.output;
  ASSERT_GE(b, 1) << second.output;
  ASSERT_NE(a, b) << "both seeds drew colour " << a << ": pick seeds that draw two colours";
  const auto dieB = read("die-b");
  // Each picture holds its own die's body colour, and hardly any of the other's.
  EXPECT_GT(bodyPixels(dieA, a), 300u) << "colour " << a;
  EXPECT_GT(bodyPixels(dieB, b), 300u) << "colour " << b;
  EXPECT_LT(bodyPixels(dieA, b), bodyPixels(dieA, a) / 10) << a << " / " << b;
  EXPECT_LT(bodyPixels(dieB, a), bodyPixels(dieB, b) / 10) << a << " / " << b;

  // A third visit offers the incentive to any balance.
  const auto third = visit("third", 3, true);
  ASSERT_EQ(third.status, 0) << third.output;
  const auto incentivised = read("incentivised");
  EXPECT_GT(onTable(read("failed"), incentivised), 20000u);
  EXPECT_LT(onTable(read("incentivised-again"), incentivised), 2000u);
  EXPECT_LT(onTable(read("table-again"), read("table")), onTable(incentivised, read("table")) / 10);
  // Two trips home in these visits, each counted by the interstitial's transition rule.
  hilo::services::SqliteStore store((dir() / "store.sqlite").string());
  EXPECT_EQ(store.getInt(hilo::keys::kTransitionAdCount, -1), 2);
}
