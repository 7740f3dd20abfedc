// The pending-video flags: claiming one clears the others, clearing keeps exactly the named ones,
// and a flag's owner is whichever active controller implements the feature's interface.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Ref.h"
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

// An owner the flag table knows by its interface alone, not by its class.
struct StaminaStandIn : engine::Behaviour, PendingVideoOwner {
  HILO_BEHAVIOUR(StaminaStandIn)
  VideoFeature videoFeature() const override { return VideoFeature::Stamina; }
  bool& pendingVideo() override { return flag; }
  bool flag = false;
};

TEST(PendingVideoOwnersTest, TheFirstActiveImplementerOwnsTheFeaturesFlag) {
  engine::Engine engine;
  engine.registerScene("S", [](engine::Scene& s) {
    auto& off = s.create("off");
    off.add<StaminaStandIn>();
    off.setActive(false);
    s.create("on").add<StaminaStandIn>();
    s.create("later").add<StaminaStandIn>();
    s.create("clicky").add<ClickyGameScript>();
  });
  engine.loadSceneNow("S");
  auto& scene = *engine.scene();
  engine::Ref<PendingVideoOwner> owner;
  owner = pendingVideoOwner(scene, F::Stamina);
  ASSERT_TRUE(owner);
  EXPECT_EQ(owner.behaviour()->object().name(), "on");

  *pendingVideoFlag(scene, F::ClickyGame) = true;
  claimPendingVideo(scene, F::Stamina);
  std::vector<bool> flags;
  for (auto* b : scene.behaviours())
    if (auto* standIn = dynamic_cast<StaminaStandIn*>(b)) flags.push_back(standIn->flag);
  EXPECT_EQ(flags, (std::vector<bool>{false, true, false}));
  EXPECT_FALSE(videoPending(scene, F::ClickyGame));
}

}  // namespace
}  // namespace hilo::game
