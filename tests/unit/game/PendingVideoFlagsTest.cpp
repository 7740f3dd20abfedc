// The pending-video flags: claiming one clears the others, clearing keeps exactly the named ones.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "game/PendingVideoFlags.h"
#include "home/ClickyGameScript.h"
#include "rewards/BonusPageScript.h"
#include "rewards/DailyCheckInScript.h"
#include "rewards/HourlyCheckInScript.h"
#include "rewards/VideoOffers1Script.h"
#include "rewards/VideoOffers2Script.h"

namespace hilo::game {
namespace {

using F = VideoFeature;

// Every feature with a controller in this scene (the stamina video's owner is not here).
constexpr F kPresent[] = {F::DailyCheckIn, F::HourlyCheckIn, F::VideoOffers1,
                          F::VideoOffers2, F::BonusPage,     F::ClickyGame};

struct PendingVideoFlagsTest : ::testing::Test {
  engine::Engine engine;
  void SetUp() override {
    engine.registerScene("S", [](engine::Scene& s) {
      s.create("daily").add<DailyCheckInScript>();
      s.create("hourly").add<HourlyCheckInScript>();
      s.create("offers1").add<VideoOffers1Script>();
      s.create("offers2").add<VideoOffers2Script>();
      s.create("bonus").add<BonusPageScript>();
      s.create("clicky").add<ClickyGameScript>();
    });
    engine.loadSceneNow("S");
  }
  engine::Scene& scene() { return *engine.scene(); }
  void setAll() {
    for (F f : kPresent) *pendingVideoFlag(scene(), f) = true;
  }
  std::vector<F> pending() {
    std::vector<F> out;
    for (F f : kPresent)
      if (videoPending(scene(), f)) out.push_back(f);
    return out;
  }
};

TEST_F(PendingVideoFlagsTest, ClaimingSetsOneFlagAndClearsEveryOther) {
  setAll();
  claimPendingVideo(scene(), F::ClickyGame);
  EXPECT_EQ(pending(), std::vector<F>{F::ClickyGame});
  EXPECT_TRUE(
      scene().findObjectOfType<ClickyGameScript>()->isWatchAdForStartClickyGameButtonClicked);

  // A feature absent from the scene has no flag; claiming for it clears the rest.
  EXPECT_EQ(pendingVideoFlag(scene(), F::Stamina), nullptr);
  claimPendingVideo(scene(), F::Stamina);
  EXPECT_EQ(pending(), std::vector<F>{});
}

TEST_F(PendingVideoFlagsTest, ClearingKeepsExactlyTheNamedFlags) {
  for (const auto& keep :
       {std::initializer_list<F>{}, {F::BonusPage}, {F::BonusPage, F::ClickyGame}}) {
    setAll();
    clearPendingVideos(scene(), keep);
    EXPECT_EQ(pending(), std::vector<F>(keep)) << keep.size() << " kept";
  }
}

}  // namespace
}  // namespace hilo::game
