// hilo in a virtual display: wait for the bets, press Hi through the window's input path, wait
// for the judgement; every step's screenshot must show a drawn scene, the round's sounds must
// reach the audio output and the store must hold the round.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "Pictures.h"
#include "app/Png.h"
#include "services/SqliteStore.h"
#include "shared/StoreKeys.h"
#include "support/ServerProcess.h"

namespace fs = std::filesystem;

using hilo::test::colours;
using hilo::test::differingPixels;

TEST(Play, PressHiThroughTheWindowAndTheRoundIsJudgedAndStored) {
  const char* xvfb = std::getenv("XVFB_RUN");
  if (!xvfb || !*xvfb) GTEST_SKIP() << "xvfb-run not found";
  if (hilo::test::ServerProcess::binary().empty()) GTEST_SKIP() << "this build has no hilo-server";
  // The game scene's connection watch needs a server that answers its probe.
  hilo::test::ServerProcess server;
  ASSERT_FALSE(server.baseUrl().empty()) << "hilo-server did not start";
  std::string dirTemplate = (fs::temp_directory_path() / "hilo-e2e-XXXXXX").string();
  ASSERT_NE(mkdtemp(dirTemplate.data()), nullptr);
  const fs::path dir = dirTemplate;
  const std::string shots[] = {(dir / "1-game.png").string(), (dir / "2-throw.png").string(),
                               (dir / "3-judged.png").string()};
  {
    std::ofstream script(dir / "steps.txt");
    script << "waitfor Play_Button_Hi 20\n"
           << "wait 0.3\n"
           << "screenshot " << shots[0] << "\n"
           << "click Play_Button_Hi\n"
           << "wait 0.4\n"
           << "screenshot " << shots[1]
           << "\n"
           // The round is judged 2.7 s after the press.
           << "wait 2.6\n"
           << "screenshot " << shots[2] << "\n"
           << "quit\n";
  }
  // SDL's disk audio driver writes the mixed output (mono float samples) to a file.
  const fs::path audio = dir / "audio.raw";
  const std::string command =
      "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + audio.string() + " " + xvfb +
      " -a -s '-screen 0 1024x1024x24' " + HILO_BIN " --opener true" +
      " --scene GameScene --seed 5 --width 540 --height 960 --server " + server.baseUrl() +
      " --data-dir " + dir.string() + " --script " + (dir / "steps.txt").string() + " > " +
      (dir / "out.txt").string() + " 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream out(dir / "out.txt");
  const std::string output((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
  ASSERT_EQ(status, 0) << output;

  hilo::app::RgbImage images[3];
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(hilo::app::readPng(shots[i], images[i])) << shots[i] << "\n" << output;
    EXPECT_EQ(images[i].width, 540);
    EXPECT_EQ(images[i].height, 960);
    // Panels, text, the table and the die's shading give hundreds of colours.
    EXPECT_GT(colours(images[i]), 200u) << shots[i];
  }
  // The press hid the bets and threw a new die: the frames differ well beyond noise.
  EXPECT_GT(differingPixels(images[0], images[1]), 5000u);

  // The throw's knocks and the judgement's clip were mixed into the output.
  std::ifstream samples(audio, std::ios::binary);
  std::size_t loud = 0;
  for (float v = 0; samples.read(reinterpret_cast<char*>(&v), sizeof v);)
    if (v > 0.01f || v < -0.01f) ++loud;
  EXPECT_GT(loud, 2000u) << "no sound reached the audio device";

  hilo::services::SqliteStore store((dir / "store.sqlite").string());
  EXPECT_EQ(store.getInt(hilo::keys::kTotalPlayedCount, -1), 1);
  EXPECT_EQ(
      store.getInt(hilo::keys::kTotalWinCount, 0) + store.getInt(hilo::keys::kTotalLoseCount, 0),
      1);
  fs::remove_all(dir);
}
