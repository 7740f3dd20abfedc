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
#include "Window.h"
#include "app/Png.h"
#include "services/SqliteStore.h"
#include "shared/StoreKeys.h"

namespace fs = std::filesystem;

using hilo::test::colours;
using hilo::test::differingPixels;

namespace {

// The game scene's connection watch needs a server that answers its probe.
class Play : public hilo::test::WindowTest {};

}  // namespace

TEST_F(Play, PressHiThroughTheWindowAndTheRoundIsJudgedAndStored) {
  const fs::path dir = this->dir();
  const std::string shots[] = {(dir / "1-game.png").string(), (dir / "2-throw.png").string(),
                               (dir / "3-judged.png").string()};
  // SDL's disk audio driver writes the mixed output (mono float samples) to a file.
  const fs::path audio = dir / "audio.raw";
  hilo::test::Launch launch;
  launch.scene = "GameScene";
  launch.seed = 5;
  launch.fixedStep = false;
  launch.audio = "disk";
  launch.environment = "SDL_DISKAUDIOFILE=" + audio.string();
  const auto [status, output] =
      play("play", hilo::test::stepFile("play.txt", {{"DIR", dir.string()}}), launch);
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
}
