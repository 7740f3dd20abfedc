// The help scene in a real window against a real hilo-server: every menu button opens its page
// and its close button shuts it, the wheel scrolls a long page, the contact button opens the
// support address with the desktop's opener, and Back leads home.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Pictures.h"
#include "Window.h"
#include "app/Png.h"

namespace fs = std::filesystem;

using hilo::test::colours;
using hilo::test::differingPixels;

namespace {

class Help : public hilo::test::WindowTest {};

}  // namespace

// The help scene's connection watch probes the server.
TEST_F(Help, EveryPageOpensAndClosesTheLongOneScrollsAndTheLinksWork) {
  const char* pages[] = {"Game_Overview_Page",           "How_To_Play_Page",
                         "How_To_Get_More_Stamina_Page", "When_Will_I_Get_Paid_Page",
                         "How_Do_I_Get_Paid_Page",       "Why_Submit_Button_Is_Locked_Page"};
  auto shot = [&](const std::string& name) { return (dir() / (name + ".png")).string(); };
  hilo::test::Launch launch;
  launch.scene = "HelpScene";
  launch.fixedStep = false;
  const auto [status, output] =
      play("help", hilo::test::stepFile("help.txt", {{"DIR", dir().string()}}), launch);
  ASSERT_EQ(status, 0) << output;

  auto read = [&](const std::string& name) {
    hilo::app::RgbImage image;
    EXPECT_TRUE(hilo::app::readPng(shot(name), image)) << name << "\n" << output;
    return image;
  };
  const auto menu = read("menu");
  hilo::app::RgbImage previous = menu;
  for (const std::string page : pages) {
    const auto image = read(page);
    EXPECT_GT(colours(image), 50u) << page;
    // Each page's own text: it differs from the menu and from the page before.
    EXPECT_GT(differingPixels(image, previous), 5000u) << page;
    previous = image;
  }
  EXPECT_GT(differingPixels(read("scrolled"), read("How_To_Play_Page")), 5000u);
  // Every page closed again: the menu is back as it was.
  EXPECT_LT(differingPixels(read("closed"), menu), 200u);
  EXPECT_NE(output.find("opening mailto:support@hilo.example"), std::string::npos) << output;
}
