/*
 * Adds the game scene's navigation row, rating prompts, short rules, store loading cover and exit
 * question to a canvas that already holds the rest. Each helper builds one group, stores the page
 * pointers in the dice or instant help controller, and binds the buttons to that controller's
 * handlers by name. buildGameScenePages is the single entry point: it sets the rating values and
 * then calls the helpers in stacking order, so a page built later lies over the earlier ones.
 */
#include "scenes/GameSceneParts.h"

#include "game/DiceController.h"
#include "game/InstantHelpScript.h"
#include "game/ProgressBar.h"
#include "scenes/Build.h"

namespace hilo::scenes {

namespace {

// Four buttons of 235 with gaps of 20 fill the row from x = 40 to 1040. The row ends at y = 120,
// above the balances bar at 150. Only the rules button goes to the instant help controller; the
// others go to the dice controller.
void buildNavigation(engine::Scene& s, GameObject* canvas, game::DiceController& dc,
                     game::InstantHelpScript& help) {
  button(s, canvas, "Home_Button", {40, 30, 235, 90, "Home", "secondary"},
         dc.handler("GoBackToHomeSceneButton"));
  button(s, canvas, "Help_Button", {295, 30, 235, 90, "Help", "secondary"},
         dc.handler("GoToHelpPageButton"));
  button(s, canvas, "Instant_Help_Button", {550, 30, 235, 90, "Rules", "secondary"},
         help.handler("OpenInstantHelpPageButton"));
  button(s, canvas, "Rate_Star_Button", {805, 30, 235, 90, "Rate us", "secondary"},
         dc.handler("OpenRatingsPageStarButton"));
}

// Builds two separate prompts, one plain and one that offers coins, with handlers of their own,
// and the page for a player who came back too soon. The 20 seconds stand in two of the texts and
// have to stay equal.
void buildRatingPages(engine::Scene& s, GameObject* canvas, game::DiceController& dc) {
  auto& plain = dialog(s, canvas, "Rate_This_App_Page", "Enjoying HiLo?");
  dc.Rate_This_App_Page = &plain;
  text(s, &plain, "Rate_Text", {60, 280, 780, 240, "", "caption"},
       "If you like the game, please rate it on the store. It takes a moment and helps a lot.");
  twoButtons(s, &plain, "Later", dc.handler("RateLaterButton"), "Rate", dc.handler("RateButton"));

  auto& paid = dialog(s, canvas, "Incentivize_Rate_This_App_Page", "Rate us for 50 coins");
  dc.Incentivize_Rate_This_App_Page = &paid;
  text(s, &paid, "Incentivize_Rate_Text", {60, 280, 780, 240, "", "caption"},
       "Rate HiLo on the store and get 50 coins. Stay on the store page for at least 20 "
       "seconds.");
  twoButtons(s, &paid, "Later", dc.handler("IncentivizeRatingLaterButton"), "Rate",
             dc.handler("IncentivizeRatingRateButton"));

  auto& failed =
      dialog(s, canvas, "Failed_To_Get_Incentivize_Rating_Coins_Page", "No coins this time");
  dc.Failed_To_Get_Incentivize_Rating_Coins_Page = &failed;
  text(s, &failed, "Failed_Rating_Text", {60, 280, 780, 240, "", "caption"},
       "You came back from the store too soon. Rate us and stay on the store page for at least "
       "20 seconds to get the coins.");
  button(s, &failed, "Failed_Rating_OK_Button", {265, 680, 370, 140, "OK"},
         dc.handler("CloseFailedToGetIncentivizedRatingCoinsImageButtonOK"));
}

void buildInstantHelp(engine::Scene& s, GameObject* canvas, game::InstantHelpScript& help) {
  // This local name hides the page() helper for the rest of the function, so rename it before
  // adding a page() call here.
  auto& page = dialog(s, canvas, "Instant_Help_Page", "How to play");
  help.Instant_Help_Page = &page;
  text(s, &page, "Instant_Help_Text", {60, 200, 780, 440, "", "caption"},
       "Press HI if you think the next throw shows a higher face than the last one, LO if "
       "lower. A right bet wins a coin. A wrong bet, or the same face, costs a heart. Four wins "
       "in a row earn a clicky point. Out of hearts? Watch a video for more.");
  button(s, &page, "Close_Instant_Help_Button", {265, 680, 370, 140, "Got it"},
         help.handler("CloseInstantHelpPageButton"));
}

// The cover of the Rate steps, with a bar that fills while the store page opens.
void buildLoadingCover(engine::Scene& s, GameObject* canvas, game::DiceController& dc) {
  auto& cover = page(s, canvas, "Game_Scene_Loading_Page", {0, 0, 1080, 1920, "", "dialog"}, false);
  dc.Game_Scene_Loading_Page = &cover;
  text(s, &cover, "Game_Scene_Loading_Text", {90, 800, 900, 120}, "Opening the store...");
  auto& bar = image(s, &cover, "Game_Scene_Loading_Bar", {190, 960, 700, 56});
  bar.get<engine::Image>()->colour = {1, 0.77f, 0.24f, 1};
  auto& percent =
      text(s, &cover, "Game_Scene_Loading_Percent", {190, 1040, 700, 80, "", "caption"});
  // The progress bar works on objects, not components. image() already returns an object, but
  // text() returns the component, so the percentage needs object() to get there.
  auto& progress = cover.add<game::ProgressBar>();
  progress.loadingBar = &bar;
  progress.textPercent = &percent.object();
  // The speed below is tied to the wait: 34 a second makes 102 after 3 s, just past 100, while 33
  // would stop at 99. A longer wait needs a lower speed.
  progress.isOn = true;
  // Full when the judging wait ends, 3 s after Rate.
  progress.speed = 34;
}

// Offers three ways on: home, through the same handler as the navigation row's button, quitting,
// or closing the question and playing on.
void buildExitPage(engine::Scene& s, GameObject* canvas, game::DiceController& dc) {
  auto& exit = dialog(s, canvas, "Exit_Game_Page", "Leave the game?");
  dc.Exit_Game_Page = &exit;
  text(s, &exit, "Exit_Game_Text", {60, 230, 780, 140, "", "caption"},
       "Your coins, hearts and clicky points are kept.");
  button(s, &exit, "Exit_Game_Page_Home", {165, 420, 570, 130, "Back to home", "secondary"},
         dc.handler("GoBackToHomeSceneButton"));
  twoButtons(s, &exit, "Quit", dc.handler("QuitGameButton"), "Keep playing",
             dc.handler("CloseGameQuitPageButton"));
}

}  // namespace

void buildGameScenePages(engine::Scene& s, GameObject* canvas, game::DiceController& dc,
                         game::InstantHelpScript& help) {
  // Configured values of the rating prompts, as in the home scene (docs/scenes.md says why).
  dc.IncentivizeRating = false;
  // The paid prompt's pages are built whatever the flag above says, so the controller's pointers
  // to them are set in either case.
  dc.Show_Incentivize_Rating_Page_When_User_Have_More_Than_That_Coins = 100;

  buildNavigation(s, canvas, dc, help);
  buildRatingPages(s, canvas, dc);
  buildInstantHelp(s, canvas, help);
  buildLoadingCover(s, canvas, dc);
  // Last: the exit page opens over any other page.
  buildExitPage(s, canvas, dc);
}

}  // namespace hilo::scenes
