/*
 * Builds the playing scene in code: the controllers, the table with its physics, and the canvas
 * with its bars, buttons and pages. The part builders create objects, store pointers to them in a
 * controller's fields and bind buttons to that controller's handlers by name, which gives the
 * controller its hold on the screen. Order counts twice here: a controller must exist before a
 * builder can bind to it, and a sibling created later is drawn over the earlier ones. A layout's
 * first four numbers are x, y, width and height, measured from the parent's corner.
 */
#include "game/DiceColorChangeHandlerScript.h"
#include "game/DiceController.h"
#include "game/DiceVisibilityScript.h"
#include "game/InstantHelpScript.h"
#include "game/SpawnRotate.h"
#include "game/VantoroTable_DontDestroyScript.h"
#include "home/AffiliateOffersScript.h"
#include "home/ClickyGameScript.h"
#include "home/TrevloOffersScript.h"
#include "rewards/BonusPageScript.h"
#include "rewards/DailyCheckInScript.h"
#include "rewards/HourlyCheckInScript.h"
#include "rewards/ServerTimeManager.h"
#include "rewards/VideoOffers1Script.h"
#include "rewards/VideoOffers2Script.h"
#include "scenes/Build.h"
#include "scenes/GameSceneParts.h"
#include "scenes/OfferPages.h"
#include "scenes/Scenes.h"
#include "scenes/TimedRewards.h"

namespace hilo::scenes {

namespace {

// The table top is at y = -14; a resting die's centre is at -13 and its top marker at -12.
void buildTable(engine::Scene& s, game::DiceController& dc) {
  // The table object gets a mesh but no collider. What the die really lands on is the controller's
  // floor box below, so moving the table alone would leave the die resting at the old height.
  GameObject& table = s.create("VantoroTable");
  table.setTag("VantoroTable");
  table.localPose.position = {0, -14.5f, 25};
  table.add<engine::MeshRenderer>().mesh = "table";
  table.add<game::VantoroTable_DontDestroyScript>();

  // The controller's own object: the floor the die lands on (drop sounds) and a thin trigger at
  // the height of a resting die's top marker (face reading).
  GameObject& self = dc.object();
  // The collider heights follow from this position. The floor box reaches 2 up from -16, so its
  // surface is at -14, level with the table top. The reader's centre is 4 up, at -12, where a
  // resting die's top marker lies. Moving this object shifts both together.
  self.localPose.position = {0, -16, 25};
  auto& floor = self.add<engine::BoxCollider>();
  floor.halfExtents = {12, 2, 12};
  auto& reader = self.add<engine::BoxCollider>();
  reader.isTrigger = true;
  reader.center = {0, 4, 0};
  // The trigger spans -12.03 to -11.97 and a marker is 0.02 to each side of its centre, so only
  // the upper marker of a flat die touches it: the side markers are at -13 and the lower one at
  // -14. A thicker box could catch markers while the die is still tumbling.
  reader.halfExtents = {12, 0.03f, 12};
  self.add<engine::AudioSource>();

  GameObject& spawn = s.create("ThrowSpawn");
  spawn.add<game::SpawnRotate>();
  dc.throwSpawn = &spawn;
  // The prefab is a function-local static, so the stored pointer stays valid for the whole run of
  // the program.
  dc.Dice = &dicePrefab();
}

// The balances stay in view at the top of the game scene.
void buildBalances(engine::Scene& s, GameObject* canvas, game::DiceController& dc) {
  // Three columns of 330 start at 0, 335 and 670, so the last ends exactly at the bar's width of
  // 1000. The statistics bar uses the same grid. Captions are fixed, while the value texts are
  // handed to the dice controller and show "0" until it writes to them.
  auto& bar = page(s, canvas, "Balances_Bar", {40, 150, 1000, 130, "", "bar"});
  text(s, &bar, "Coins_Label", {0, 0, 330, 40, "", "caption"}, "Coins");
  dc.coinCountText = &text(s, &bar, "coinCountText", {0, 45, 330, 80, "", "balance"}, "0");
  text(s, &bar, "Hearts_Label", {335, 0, 330, 40, "", "caption"}, "Hearts");
  dc.staminaCountText = &text(s, &bar, "staminaCountText", {335, 45, 330, 80, "", "balance"}, "0");
  text(s, &bar, "Clicky_Label", {670, 0, 330, 40, "", "caption"}, "Clicky points");
  dc.clickyPointCountText =
      &text(s, &bar, "clickyPointCountText", {670, 45, 330, 80, "", "balance"}, "0");
}

void buildStatistics(engine::Scene& s, GameObject* canvas, game::DiceController& dc) {
  auto& bar = page(s, canvas, "Statistics_Bar", {40, 300, 1000, 110, "", "bar"});
  text(s, &bar, "Played_Label", {0, 0, 330, 40, "", "caption"}, "Played");
  dc.totalPlayedCountText = &text(s, &bar, "totalPlayedCountText", {0, 40, 330, 70}, "0");
  text(s, &bar, "Won_Label", {335, 0, 330, 40, "", "caption"}, "Won");
  dc.totalWinCountText = &text(s, &bar, "totalWinCountText", {335, 40, 330, 70}, "0");
  text(s, &bar, "Lost_Label", {670, 0, 330, 40, "", "caption"}, "Lost");
  dc.totalLoseCountText = &text(s, &bar, "totalLoseCountText", {670, 40, 330, 70}, "0");
  button(s, canvas, "DeleteStatistics_Button", {780, 420, 260, 70, "Reset stats", "secondary"},
         dc.handler("DeleteStatisticsButton"));

  // The dots are made in a loop but stored one by one, since the controller has five separate
  // fields. Their left edges run 340, 425, 510, 595 and 680, so the last dot ends at 740, clear of
  // the reset button at 780.
  GameObject* dots[5];
  for (int i = 0; i < 5; ++i)
    dots[i] = &image(s, canvas, "Indicator_Dot_Image_" + std::to_string(i + 1),
                     {340.0f + 85 * i, 440, 60, 60, "", "dot"});
  dc.Indicator_Dot_Image_1 = dots[0];
  dc.Indicator_Dot_Image_2 = dots[1];
  dc.Indicator_Dot_Image_3 = dots[2];
  dc.Indicator_Dot_Image_4 = dots[3];
  dc.Indicator_Dot_Image_5 = dots[4];
  dc.Winning_Clicky_Image =
      &image(s, canvas, "Winning_Clicky_Image", {290, 560, 500, 160, "+1 Clicky Point", "badge"});
  // The particle effect has no layout of its own; it is a child of the canvas, and the field keeps
  // the particle component, not its object.
  GameObject& confetti = s.create("ExplodeConfettiParticlesOnFlamePointWinnnng", canvas);
  dc.ExplodeConfettiParticlesOnFlamePointWinnnng = &confetti.add<engine::ParticleSystem>();
  dc.ExplodeConfettiParticlesOnFlamePointWinnnng->effect = "confetti";
}

void buildRoundPages(engine::Scene& s, GameObject* canvas, game::DiceController& dc) {
  // Both bet buttons are children of one group, so the controller can treat them as a unit through
  // this single field.
  auto& bets = page(s, canvas, "PlayButton_Enable_Disable", {0, 1500, 1080, 220, "", "group"});
  dc.PlayButton_Enable_Disable = &bets;
  dc.Play_Button_Lo =
      &button(s, &bets, "Play_Button_Lo", {60, 0, 440, 200, "LO"}, dc.handler("LoButton"));
  dc.Play_Button_Hi =
      &button(s, &bets, "Play_Button_Hi", {580, 0, 440, 200, "HI"}, dc.handler("HiButton"));
  // The guard has exactly the rectangle of the bet group and is created after it, so it lies over
  // both bet buttons. Keep the two rectangles equal when either moves, or part of a button will
  // stick out from under the guard.
  dc.Guard_Play_Button =
      &page(s, canvas, "Guard_Play_Button", {0, 1500, 1080, 220, "Out of hearts", "guard"});

  dc.Win_Show_Text_Background =
      &page(s, canvas, "Win_Show_Text_Background", {190, 760, 700, 160, "You won a coin!", "win"});
  auto& lose = page(s, canvas, "Round_Lose_Popup_Board", {140, 700, 800, 420, "", "dialog"});
  dc.Round_Lose_Popup_Board = &lose;
  text(s, &lose, "Round_Lose_Text", {40, 40, 720, 200}, "You lost a heart");
  button(s, &lose, "CloseRoundLosePopupBoard_Button", {240, 280, 320, 100, "OK"},
         dc.handler("CloseRoundLosePopupBoard"));
}

// Pages of the balance and ad features.
void buildFeaturePages(engine::Scene& s, GameObject* canvas, game::DiceController& dc) {
  // Uses the same rectangle as dialog() but leaves the page active, because page() defaults to
  // that; nothing in this builder hides these pages. The pointer it returns goes straight into a
  // controller field.
  auto overlay = [&](const char* name, const char* label) {
    return &page(s, canvas, name, {90, 520, 900, 880, label, "dialog"});
  };
  dc.Loading_Notification = overlay("Loading_Notification", "Loading...");
  dc.Ready_Notification = overlay("Ready_Notification", "Ready");
  dc.Showing_Ads_Page = overlay("Showing_Ads_Page", "Showing an ad");
  dc.Stamina_Reward_Page = overlay("Stamina_Reward_Page", "Watch a video for hearts");
  dc.Play_Ads_Button = &button(s, dc.Stamina_Reward_Page, "Play_Ads_Button",
                               {200, 640, 500, 140, "Watch"}, dc.handler("PlayAdsButton"));
  button(s, dc.Stamina_Reward_Page, "CloseStaminaRewardPage_Button",
         {760, 20, 120, 100, "X", "secondary"}, dc.handler("CloseStaminaRewardPageButton"));
  button(s, canvas, "OpenStaminaRewardPage_Button", {40, 1740, 1000, 120, "Get more hearts"},
         dc.handler("OpenStaminaRewardPageButton"));
  auto* got = overlay("Got_Stamina_Reward_Page", "You got hearts!");
  dc.Got_Stamina_Reward_Page = got;
  dc.GotStaminaRewardPageStaminaCountText =
      &text(s, got, "GotStaminaRewardPageStaminaCountText", {200, 300, 500, 160, "", "balance"});
  dc.ClaimStaminasButton = &button(s, got, "ClaimStaminasButton", {200, 640, 500, 140, "Claim"},
                                   dc.handler("ClaimStaminaButton"));
  // The spinner and the caption are children of the claim button, so their positions count from
  // its corner: 200 + 100 + 200 fills the width of 500. They are separate objects so that the
  // controller can swap one for the other.
  dc.Claim_Staminas_Button_Loading_Image =
      &image(s, &dc.ClaimStaminasButton->object(), "Claim_Staminas_Button_Loading_Image",
             {200, 20, 100, 100, "", "spinner"});
  dc.Claim_Staminas_Button_Text = &page(s, &dc.ClaimStaminasButton->object(),
                                        "Claim_Staminas_Button_Text", {0, 0, 500, 140, "Claim"});
  dc.Stamina_Reward_Failed_Page = overlay("Stamina_Reward_Failed_Page", "The video did not finish");
  button(s, dc.Stamina_Reward_Failed_Page, "CloseStaminaRewardFailedPage_Button",
         {200, 640, 500, 140, "OK"}, dc.handler("CloseStaminaRewardFailedPageOkButton"));
  // The handler is left empty because the button belongs to the clicky controller, which this
  // builder does not receive. buildClickyPage fills it in later through this field, so it has to
  // run after this builder.
  dc.Open_Clicky_Page_Button =
      &button(s, canvas, "Open_Clicky_Page_Button", {40, 420, 260, 70, "Clicky", "secondary"},
              engine::Handler{});
}

}  // namespace

// Creates the controllers, then the table, then the canvas from back to front. References are kept
// only for the controllers that a builder here takes as an argument; buildCountdownRewards gets
// just the scene and the canvas.
void buildGameScene(engine::Scene& s) {
  // Controllers first, in the scene's declaration order.
  auto& dc = controller<game::DiceController>(s, "DiceController");
  controller<game::DiceVisibilityScript>(s, "DiceVisibility");
  controller<game::DiceColorChangeHandlerScript>(s, "DiceColorChangeHandler");
  auto& help = controller<game::InstantHelpScript>(s, "InstantHelp");
  controller<game::ServerTimeManager>(s, "ServerTimeManager");
  controller<game::DailyCheckInScript>(s, "DailyCheckIn");
  controller<game::HourlyCheckInScript>(s, "HourlyCheckIn");
  controller<game::VideoOffers1Script>(s, "VideoOffers1");
  controller<game::VideoOffers2Script>(s, "VideoOffers2");
  auto& bonus = controller<game::BonusPageScript>(s, "BonusPage");
  auto& clicky = controller<game::ClickyGameScript>(s, "ClickyGame");
  auto& affiliate = controller<game::AffiliateOffersScript>(s, "AffiliateOffers");
  auto& install = controller<game::TrevloOffersScript>(s, "TrevloOffers");

  for (int i = 1; i <= 6; ++i) {
    // All six branches are fields of one type, so the conditional yields the field itself and not
    // a copy, and the name set below reaches the controller. With i = 3, dice_Drop_Sound_3 gets
    // the name "dice_Drop_Sound_3".
    auto& clip = i == 1   ? dc.dice_Drop_Sound_1
                 : i == 2 ? dc.dice_Drop_Sound_2
                 : i == 3 ? dc.dice_Drop_Sound_3
                 : i == 4 ? dc.dice_Drop_Sound_4
                 : i == 5 ? dc.dice_Drop_Sound_5
                          : dc.dice_Drop_Sound_6;
    clip.name = "dice_Drop_Sound_" + std::to_string(i);
  }
  dc.Coin_Win_Sound.name = "Coin_Win_Sound";
  dc.Stamina_Lose_Sound.name = "Stamina_Lose_Sound";
  dc.Received_Stamina_Sound.name = "Received_Stamina_Sound";
  dc.Celebration_Sound.name = "Celebration_Sound";

  buildTable(s, dc);
  GameObject& canvas = page(s, nullptr, "Canvas", {0, 0, 1080, 1920, "", "canvas"});
  buildBalances(s, &canvas, dc);
  buildCountdownRewards(s, &canvas);
  buildStatistics(s, &canvas, dc);
  buildBonusIndicator(s, &canvas, bonus);
  buildRoundPages(s, &canvas, dc);
  buildFeaturePages(s, &canvas, dc);
  buildBonusPage(s, &canvas, bonus);
  buildClickyPage(s, &canvas, clicky, dc);
  buildAffiliateOffer(s, &canvas, affiliate);
  buildInstallOffers(s, &canvas, install);
  buildGameScenePages(s, &canvas, dc, help);
}

}  // namespace hilo::scenes
