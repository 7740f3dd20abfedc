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
#include "app/Png.h"
#include "game/DiceColorChangerScript.h"
#include "services/SqliteStore.h"
#include "shared/StoreKeys.h"
#include "support/ServerProcess.h"

namespace fs = std::filesystem;

using hilo::test::colours;
using hilo::test::differingPixels;

namespace {

struct HiloRun {
  int status = -1;
  std::string output;
};

HiloRun runHilo(const fs::path& dir, const std::string& server, int seed, const std::string& steps,
                const std::string& extra = {}) {
  const fs::path script = dir / ("steps-" + std::to_string(seed) + ".txt");
  std::ofstream(script) << steps;
  const fs::path out = dir / ("out-" + std::to_string(seed) + ".txt");
  const std::string command = std::string("SDL_AUDIODRIVER=dummy ") + std::getenv("XVFB_RUN") +
                              " -a -s '-screen 0 1024x1024x24' " +
                              HILO_BIN " --opener true --scene GameScene --fixed-step --seed " +
                              std::to_string(seed) + " --width 540 --height 960 --server " +
                              server + " --data-dir " + dir.string() + " --script " +
                              script.string() + extra + " > " + out.string() + " 2>&1";
  HiloRun run;
  run.status = std::system(command.c_str());
  std::ifstream in(out);
  run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return run;
}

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

}  // namespace

TEST(GamePages, BackKeyExitPageRulesRatingHelpHomeQuitAndTheDieInItsColours) {
  const char* xvfb = std::getenv("XVFB_RUN");
  if (!xvfb || !*xvfb) GTEST_SKIP() << "xvfb-run not found";
  if (hilo::test::ServerProcess::binary().empty()) GTEST_SKIP() << "hilo-server is not built";
  // The game scene's connection watch probes the server.
  hilo::test::ServerProcess server;
  ASSERT_FALSE(server.baseUrl().empty());
  std::string dirTemplate = (fs::temp_directory_path() / "hilo-game-pages-XXXXXX").string();
  ASSERT_NE(mkdtemp(dirTemplate.data()), nullptr);
  const fs::path dir = dirTemplate;
  auto shot = [&](const std::string& name) { return (dir / (name + ".png")).string(); };

  // The first visit: every page, then Help, the way back, Home and Quit on the exit page.
  const std::string steps =
      "waitfor Play_Button_Hi 20\nwait 0.5\nscreenshot " + shot("die-a") +
      "\nkey escape\nwaitfor Exit_Game_Page_Keep_playing 5\nwait 0.2\nscreenshot " + shot("exit") +
      "\nclick Exit_Game_Page_Keep_playing\nwait 0.3\nscreenshot " + shot("closed") +
      "\nclick Instant_Help_Button\nwaitfor Close_Instant_Help_Button 5\nwait 0.2\nscreenshot " +
      shot("rules") +
      "\nclick Close_Instant_Help_Button\nwait 0.3\n"
      "click Rate_Star_Button\nwaitfor Rate_This_App_Page_Rate 5\nwait 0.2\nscreenshot " +
      shot("rating") + "\nclick Rate_This_App_Page_Rate\nwait 1\nscreenshot " + shot("cover") +
      // Never away from the window: the page stays when the cover goes.
      "\nwait 3\nscreenshot " + shot("rating-stays") +
      "\nclick Rate_This_App_Page_Later\nwait 0.3\nscreenshot " + shot("later") +
      "\nclick Help_Button\nwaitfor Back_Button 10\nclick Back_Button\n"
      "waitfor Privacy_Policy_Page_Accept 40\nwait 1\nclick Privacy_Policy_Page_Accept\n"
      "waitfor Play_Button 10\nwait 0.5\nclick Play_Button\nwaitfor Home_Button 20\nwait 2.5\n"
      "click Home_Button\nwaitfor Play_Button 10\nwait 0.5\nclick Play_Button\n"
      "waitfor Play_Button_Hi 20\nwait 0.3\n"
      "key escape\nwaitfor Exit_Game_Page_Quit 5\nwait 0.2\nclick Exit_Game_Page_Quit\n"
      // Quit ends the app before the script does.
      "wait 2\nscreenshot " +
      shot("after-quit") + "\nquit\n";
  const HiloRun first = runHilo(dir, server.baseUrl(), 5, steps);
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
  const HiloRun second =
      runHilo(dir, server.baseUrl(), 8,
              "waitfor Play_Button_Hi 20\nwait 0.5\nscreenshot " + shot("die-b") + "\nquit\n");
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

  // A third visit offers the incentive to any balance: Rate without leaving the window fails,
  // OK closes the notice over the page, Later closes the page, and the exit page leads home.
  std::ofstream(dir / "settings.json")
      << R"({"DiceController.Show_Incentivize_Rating_Page_When_User_Have_More_Than_That_Coins": 0})";
  const HiloRun third = runHilo(
      dir, server.baseUrl(), 3,
      "waitfor Play_Button_Hi 20\nwait 0.3\nscreenshot " + shot("table") +
          "\nclick Rate_Star_Button\nwaitfor Incentivize_Rate_This_App_Page_Rate 5\nwait 0.2\n"
          "screenshot " +
          shot("incentivised") +
          "\nclick Incentivize_Rate_This_App_Page_Rate\nwait 3.5\nscreenshot " + shot("failed") +
          "\nclick Failed_Rating_OK_Button\nwait 0.3\nscreenshot " + shot("incentivised-again") +
          "\nclick Incentivize_Rate_This_App_Page_Later\nwait 0.3\nscreenshot " +
          shot("table-again") +
          "\nkey escape\nwaitfor Exit_Game_Page_Home 5\nwait 0.2\nclick Exit_Game_Page_Home\n"
          "waitfor Play_Button 20\nquit\n",
      " --settings " + (dir / "settings.json").string());
  ASSERT_EQ(third.status, 0) << third.output;
  const auto incentivised = read("incentivised");
  EXPECT_GT(onTable(read("failed"), incentivised), 20000u);
  EXPECT_LT(onTable(read("incentivised-again"), incentivised), 2000u);
  EXPECT_LT(onTable(read("table-again"), read("table")), onTable(incentivised, read("table")) / 10);
  // Two trips home in these visits, each counted by the interstitial's transition rule.
  hilo::services::SqliteStore store((dir / "store.sqlite").string());
  EXPECT_EQ(store.getInt(hilo::keys::kTransitionAdCount, -1), 2);
  fs::remove_all(dir);
}
