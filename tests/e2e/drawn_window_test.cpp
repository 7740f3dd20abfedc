// What a player sees, played through the real window against a real hilo-server and checked in
// its pictures: the win banner over the bonus bar, the bar's caption on both sides of its fill,
// the price list below the scene's title, and a window uncovered while in the background
// painted again. With HILO_DRAWN_DIR set the pictures are kept there (docs/screenshots).
// A test here fails on the client as it drew before: HILO_DRAWN_BIN runs that one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Pictures.h"
#include "Window.h"
#include "app/Png.h"
#include "services/SqliteStore.h"

namespace fs = std::filesystem;

namespace {

using hilo::app::RgbImage;

struct Rgb {
  int r, g, b;
};

Rgb at(const RgbImage& image, int x, int y) {
  const auto i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                  static_cast<std::size_t>(x)) *
                 3;
  return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
}

bool near(Rgb c, Rgb want, int by) {
  return std::abs(c.r - want.r) <= by && std::abs(c.g - want.g) <= by &&
         std::abs(c.b - want.b) <= by;
}

// No balance opens the bonus page over the table.
constexpr const char* kNoBonusPage =
    R"({"BonusPageScript.Show_RVA_Bonus_Page_When_User_Have_More_Than_That_Coins": 1000000})";

class Drawn : public hilo::test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const auto first = play("first",
                            "waitfor Privacy_Policy_Page_Accept 40\nwait 1\n"
                            "click Privacy_Policy_Page_Accept\n"
                            "waitfor Play_Button 10\nquit\n");
    ASSERT_EQ(first.status, 0) << first.output;
    // The next throw brings the bar to 13 of 25: its fill ends inside the caption.
    hilo::services::SqliteStore((dir() / "store.sqlite").string()).setInt("BonusPageCountKey", 12);
  }
  void TearDown() override {
    if (const char* keep = std::getenv("HILO_DRAWN_DIR"); keep && *keep && !dir().empty())
      for (const auto& entry : fs::directory_iterator(dir()))
        if (entry.path().extension() == ".png")
          fs::copy_file(entry.path(), fs::path(keep) / entry.path().filename(),
                        fs::copy_options::overwrite_existing);
    WindowTest::TearDown();
  }
  // The client under test; HILO_DRAWN_BIN names another build's, for pictures of how it drew.
  hilo::test::Played play(const std::string& name, const std::string& steps,
                          hilo::test::Launch launch = {}) {
    launch.seed = 5;
    launch.settings = kNoBonusPage;
    launch.environment += " HILO_COVER_DIR=" + dir().string();
    if (const char* other = std::getenv("HILO_DRAWN_BIN"); other && *other) {
      launch.program = other;
      launch.unpaced = false;  // an earlier build may not know the option
    }
    return WindowTest::play(name, steps, launch);
  }
  std::string shot(const char* name) const { return (dir() / name).string(); }
};

// To the bets, as the outage test goes there: seed 5's first Hi then wins.
std::string toTheBets(const std::string& table) {
  return "waitfor Play_Button 40\nwait 0.5\nclick Play_Button\n"
         "waitfor Play_Button_Hi 20\nwait 0.2\nscreenshot " +
         table + "\nwait 1\n";
}

}  // namespace

TEST_F(Drawn, TheWinBannerLiesOverTheBonusBarWhoseCaptionReadsOnBothSidesOfTheFill) {
  const std::string thrown = shot("drawn-bonus-bar.png"), won = shot("drawn-win-banner.png");
  const auto [status, output] = play(
      "game", toTheBets(shot("drawn-table.png")) + "click Play_Button_Hi\nwait 0.5\nscreenshot " +
                  thrown + "\nwaitfor Win_Show_Text_Background 8\nwait 0.5\nscreenshot " + won +
                  "\nsettle\nquit\n");
  ASSERT_EQ(status, 0) << output;
  RgbImage bar, banner;
  ASSERT_TRUE(hilo::app::readPng(thrown, bar)) << output;
  ASSERT_TRUE(hilo::app::readPng(won, banner)) << output;
  // The canvas is drawn at half size: the bar spans x 20..470, y 390..415, its fill ends at
  // x 254 within the caption (x 220..270); the banner spans x 95..445, y 380..460.
  int whiteRightOfFill = 0;
  for (int y = 392; y < 414; ++y)
    for (int x = 256; x < 290; ++x) whiteRightOfFill += near(at(bar, x, y), {246, 246, 252}, 60);
  EXPECT_GT(whiteRightOfFill, 10) << "the caption's letters past the fill are drawn dark on dark";
  const Rgb top = at(banner, 150, 395);
  EXPECT_TRUE(near(top, {38, 180, 110}, 30))
      << "the banner's top under the bar: " << top.r << "," << top.g << "," << top.b;
}

TEST_F(Drawn, TheLogoutPageSaysWhatItDoesAndThePriceListLiesBelowTheScenesTitle) {
  const std::string logout = shot("drawn-logout.png"), list = shot("drawn-price-list.png");
  const auto [status, output] =
      play("payout",
           "waitfor Payout_Button 40\nwait 0.5\nclick Logout_Button\n"
           "waitfor Logout_Page_Cancel 10\nwait 0.3\nscreenshot " +
               logout +
               "\nclick Logout_Page_Cancel\nwait 0.3\nclick Payout_Button\n"
               "waitfor Worldwide_Button 10\nwait 0.5\nclick Worldwide_Button\n"
               "waitfor Paypal_Payout_Button_1 10\nwait 1\nscreenshot " +
               list + "\nquit\n");
  ASSERT_EQ(status, 0) << output;
  RgbImage page, image;
  ASSERT_TRUE(hilo::app::readPng(logout, page)) << output;
  // The dialog's text between its title and its buttons (x 75..465, y 375..555), in the caption
  // colour.
  int written = 0;
  for (int y = 375; y < 555; ++y)
    for (int x = 75; x < 465; ++x) written += near(at(page, x, y), {168, 178, 228}, 30);
  EXPECT_GT(written, 200) << "the Log out? page says nothing";
  ASSERT_TRUE(hilo::app::readPng(list, image)) << output;
  // The lowest row of the gold title and the highest of the card's border, over the title's width.
  int titleBottom = -1, borderTop = -1;
  for (int y = 40; y < 260; ++y)
    for (int x = 100; x < 440; ++x) {
      const Rgb c = at(image, x, y);
      if (near(c, {255, 197, 61}, 40)) titleBottom = y;
      if (borderTop < 0 && near(c, {92, 104, 190}, 24)) borderTop = y;
    }
  ASSERT_GT(titleBottom, 0);
  ASSERT_GT(borderTop, 0);
  // Clear of it by a sixtieth of the height at least: the border touched the letters before.
  EXPECT_GE(borderTop - titleBottom, image.height / 60)
      << "the card's border runs through the title: title to " << titleBottom << ", border from "
      << borderTop;
}

// Another window covers the game and takes the focus, then goes: the game, still in the
// background, shows its own picture again (read from the X screen) and its time stands still.
TEST_F(Drawn, AWindowUncoveredInTheBackgroundIsPaintedAgainWithoutResuming) {
  if (!hilo::test::onPath("xdotool") || !hilo::test::onPath("xmessage"))
    GTEST_SKIP() << "xdotool or xmessage missing";
#ifndef SCREEN_GRAB
  GTEST_SKIP() << "this build has no screen grab (libx11-dev)";
#else
  const std::string ready = shot("drawn-before-cover.png");
  const std::string uncovered = shot("drawn-uncovered.png");
  // Each wait of the script is bounded (two minutes), so a run that went wrong ends.
  std::ofstream(dir() / "cover.sh")
      << "dir=\"$HILO_COVER_DIR\"\n\"$@\" > \"$dir/hilo.log\" 2>&1 &\nhilo=$!\n"
         "bounded() { n=0; while ! eval \"$1\"; do sleep 0.05; n=$((n+1)); "
         "[ $n -gt 2400 ] && return 1; done; return 0; }\n"
         "bounded '[ -s \"" +
             ready +
             "\" ]' || exit 1\nsleep 0.5\n"
             "game=$(xdotool search --sync --name '^HiLo$' | head -n 1)\n"
             "eval \"$(xdotool getwindowgeometry --shell \"$game\")\"\n"
             "xmessage -geometry ${WIDTH}x${HEIGHT}+${X}+${Y} 'another app' &\nother=$!\n"
             "xdotool windowfocus --sync \"$(xdotool search --sync --name '^xmessage$' | head -n "
             "1)\"\n"
             "bounded 'grep -q \"window in the background\" \"$dir/hilo.log\"' || exit 1\n"
             "sleep 1\nkill $other\nsleep 2\n" SCREEN_GRAB " \"" +
             uncovered +
             "\" $X $Y $WIDTH $HEIGHT\n"
             "grep -c 'window in front again' \"$dir/hilo.log\" > \"$dir/fronts\"\n"
             "kill $hilo\nwait $hilo\ncat \"$dir/hilo.log\"\n";
  // Its last wait is in game time, which stands still in the background: the window is closed
  // by the cover script, after the grab.
  hilo::test::Launch launch;
  launch.wrapper = "sh " + (dir() / "cover.sh").string();
  // The cover script works on the wall clock while the game is in front: game time keeps its pace.
  launch.unpaced = false;
  const auto [status, output] = play("cover",
                                     toTheBets(shot("drawn-cover-table.png")) +
                                         "wait 1\nscreenshot " + ready + "\nwait 60\nquit\n",
                                     launch);
  ASSERT_EQ(status, 0) << output;
  RgbImage before, after;
  ASSERT_TRUE(hilo::app::readPng(ready, before)) << output;
  ASSERT_TRUE(hilo::app::readPng(uncovered, after)) << output;
  ASSERT_EQ(after.width, before.width) << output;
  ASSERT_EQ(after.height, before.height) << output;
  // The balances above and the bets below stay as they were; the tiles between come in meanwhile.
  const std::size_t band = static_cast<std::size_t>(before.width) * before.height / 4;
  EXPECT_LT(hilo::test::differingPixels(before, after, 0.0, 0.25), band / 20)
      << "the uncovered window shows another picture than the game's";
  EXPECT_LT(hilo::test::differingPixels(before, after, 0.75, 1.0), band / 20)
      << "the uncovered window shows another picture than the game's";
  // Painted again, not resumed: the game never came back to the front before the grab.
  std::ifstream fronts(dir() / "fronts");
  int resumed = -1;
  fronts >> resumed;
  EXPECT_EQ(resumed, 0) << output;
#endif
}
