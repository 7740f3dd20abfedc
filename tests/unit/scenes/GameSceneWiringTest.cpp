// The game scene's buttons: the bonus can only be reached through the return checks.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/Widgets.h"
#include "sim/SimApp.h"

namespace hilo {
namespace {

TEST(GameSceneWiring, NoButtonGrantsTheBonusWithoutTheChecks) {
  sim::SimApp app;
  ASSERT_TRUE(app.start("GameScene"));
  std::set<std::string> wired;
  for (const auto& o : app.scene()->objects())
    if (auto* button = o->get<engine::Button>())
      for (const auto& h : button->onClick) wired.insert(h.name);
  // The scene is wired at all, and the bonus page's own buttons are among its handlers.
  EXPECT_TRUE(wired.count("WatchBonusRewardedVideoAdButton"));
  EXPECT_TRUE(wired.count("ClickyButton"));
  EXPECT_TRUE(wired.count("OpenClickyPageButton"));
  EXPECT_FALSE(wired.count("AfterClickingBonusRewardedVideoAdFunction"));
}

}  // namespace
}  // namespace hilo
