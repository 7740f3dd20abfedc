// The help scene in a real window against a real hilo-server: every menu button opens its page
// and its close button shuts it, the wheel scrolls a long page, the contact button opens the
// support address with the desktop's opener, and Back leads home.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Pictures.h"
#include "app/Png.h"
#include "support/ServerProcess.h"

namespace fs = std::filesystem;

using hilo::test::colours;
using hilo::test::differingPixels;

TEST(Help, EveryPageOpensAndClosesTheLongOneScrollsAndTheLinksWork) {
  const char* xvfb = std::getenv("XVFB_RUN");
  if (!xvfb || !*xvfb) GTEST_SKIP() << "xvfb-run not found";
  if (hilo::test::ServerProcess::binary().empty()) GTEST_SKIP() << "hilo-server is not built";
  // The help scene's connection watch probes the server.
  hilo::test::ServerProcess server;
  ASSERT_FALSE(server.baseUrl().empty());
  std::string dirTemplate = (fs::temp_directory_path() / "hilo-help-XXXXXX").string();
  ASSERT_NE(mkdtemp(dirTemplate.data()), nullptr);
  const fs::path dir = dirTemplate;

  const char* pages[] = {"Game_Overview_Page",           "How_To_Play_Page",
                         "How_To_Get_More_Stamina_Page", "When_Will_I_Get_Paid_Page",
                         "How_Do_I_Get_Paid_Page",       "Why_Submit_Button_Is_Locked_Page"};
  auto shot = [&](const std::string& name) { return (dir / (name + ".png")).string(); };
  {
    std::ofstream script(dir / "steps.txt");
    script << "waitfor Game_Overview_Page_Button 20\nwait 0.3\n"
           << "screenshot " << shot("menu") << "\n";
    for (const std::string page : pages) {
      script << "click " << page << "_Button\n"
             << "waitfor " << page << "_Text 5\nwait 0.2\n"
             << "screenshot " << shot(page) << "\n";
      if (page == "How_To_Play_Page")
        script << "scroll How_To_Play_Page_Text 3\nwait 0.2\n"
               << "screenshot " << shot("scrolled") << "\n";
      script << "click " << page << "_Close_Button\nwait 0.2\n";
    }
    script << "screenshot " << shot("closed") << "\n"
           << "click Contact_Us_Button\nwait 0.2\n"
           << "click Back_Button\n"
           << "waitfor Play_Button 10\n"
           << "quit\n";
  }
  const std::string command =
      std::string("SDL_AUDIODRIVER=dummy ") + xvfb + " -a -s '-screen 0 1024x1024x24' " + HILO_BIN +
      " --scene HelpScene --server " + server.baseUrl() +
      " --opener true --width 540 --height 960 --data-dir " + dir.string() + " --script " +
      (dir / "steps.txt").string() + " > " + (dir / "out.txt").string() + " 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream out(dir / "out.txt");
  const std::string output((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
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
  fs::remove_all(dir);
}
