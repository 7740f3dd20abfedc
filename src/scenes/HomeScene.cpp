/*
 * Builds the hub scene: the player's id and balances, the navigation buttons, the earn-more-coins
 * part and the dialogs over them. One home controller owns nearly everything here: the builders
 * store text and page pointers in its fields and bind the buttons to its handlers by name. It is
 * therefore created and configured before any widget. Widgets are then created from back to front,
 * since later siblings are drawn over earlier ones. The dialogs and the loading cover start hidden
 * and wait for the controller to show them.
 */
#include "home/HomeSceneScript.h"
#include "rewards/EarnMoreCoinsScript.h"
#include "scenes/Build.h"
#include "scenes/Scenes.h"
#include "scenes/TimedRewards.h"
#include "shared/ServiceAddresses.h"

namespace hilo::scenes {

namespace {

// The player's id and the three balances at the top of the hub.
void buildPlayerInfo(engine::Scene& s, GameObject* canvas, game::HomeSceneScript& home) {
  auto& player = page(s, canvas, "Player_Bar", {40, 360, 1000, 110, "", "bar"});
  text(s, &player, "Player_Label", {20, 0, 960, 40, "", "caption"}, "Player id");
  // The id starts empty while the balances below start at "0", so until the controller fills them
  // in the player sees zeros but no false id.
  home.nameTextValue = &text(s, &player, "nameTextValue", {20, 40, 960, 65}, "");

  auto& bar = page(s, canvas, "Balances_Bar", {40, 490, 1000, 130, "", "bar"});
  text(s, &bar, "Coins_Label", {0, 0, 330, 40, "", "caption"}, "Coins");
  home.coinsTextValue = &text(s, &bar, "coinsTextValue", {0, 45, 330, 80, "", "balance"}, "0");
  text(s, &bar, "Hearts_Label", {335, 0, 330, 40, "", "caption"}, "Hearts");
  home.staminasTextValue =
      &text(s, &bar, "staminasTextValue", {335, 45, 330, 80, "", "balance"}, "0");
  text(s, &bar, "Clicky_Label", {670, 0, 330, 40, "", "caption"}, "Clicky points");
  home.clickyPointsTextValue =
      &text(s, &bar, "clickyPointsTextValue", {670, 45, 330, 80, "", "balance"}, "0");
}

// The controller gets no pointers to these buttons, so it can react to them but cannot hide or
// disable them through its fields. Full-width buttons span 140 to 940; each pair splits that span
// into two of 390 with a gap of 20.
void buildNavigation(engine::Scene& s, GameObject* canvas, game::HomeSceneScript& home) {
  button(s, canvas, "Play_Button", {140, 700, 800, 200, "PLAY"},
         home.handler("GoToGameSceneButton"));
  button(s, canvas, "Payout_Button", {140, 940, 800, 150, "Redeem coins"},
         home.handler("GoToPayoutSceneButton"));
  button(s, canvas, "Help_Button", {140, 1130, 390, 130, "Help", "secondary"},
         home.handler("GoToHelpSceneButton"));
  button(s, canvas, "Rate_Star_Button", {550, 1130, 390, 130, "Rate us", "secondary"},
         home.handler("OpenRatingsPageStarButton"));
  button(s, canvas, "Contact_Button", {140, 1300, 390, 130, "Contact", "secondary"},
         home.handler("ContactUsButton"));
  button(s, canvas, "Logout_Button", {550, 1300, 390, 130, "Log out", "secondary"},
         home.handler("LogoutButton"));
}

// Every page over the hub; the loading cover comes last so that it lies over the others.
void buildPages(engine::Scene& s, GameObject* canvas, game::HomeSceneScript& home) {
  home.Rate_This_App_Page = &dialog(s, canvas, "Rate_This_App_Page", "Enjoying HiLo?");
  text(s, home.Rate_This_App_Page, "Rate_Text", {60, 300, 780, 200}, "Rate us on the store");
  // twoButtons() derives the object names from the page and the label, here
  // "Rate_This_App_Page_Later" and "Rate_This_App_Page_Rate". Changing a label therefore renames
  // its object as well.
  twoButtons(s, home.Rate_This_App_Page, "Later", home.handler("LaterButton"), "Rate",
             home.handler("RateButton"));

  // Built whether or not IncentivizeRating is on; the flag is not looked at here. The 50 coins in
  // the title are fixed text and must be kept in step with the amount that is credited.
  home.Incentivize_Rate_This_App_Page =
      &dialog(s, canvas, "Incentivize_Rate_This_App_Page", "Rate us for 50 coins");
  text(s, home.Incentivize_Rate_This_App_Page, "Incentivize_Rate_Text", {60, 300, 780, 200},
       "Stay on the store page to rate");
  twoButtons(s, home.Incentivize_Rate_This_App_Page, "Later",
             home.handler("IncentivizeRatingLaterButton"), "Rate",
             home.handler("IncentivizeRatingRateButton"));

  home.Failed_To_Get_Incentivize_Rating_Coins_Page =
      &dialog(s, canvas, "Failed_To_Get_Incentivize_Rating_Coins_Page", "No coins this time");
  // A lone button is centred by hand in the dialog's width of 900: 265 + 370 + 265. It keeps the
  // height and row of the twoButtons() pairs.
  button(s, home.Failed_To_Get_Incentivize_Rating_Coins_Page, "Failed_Rating_OK_Button",
         {265, 680, 370, 140, "OK"},
         home.handler("CloseFailedToGetIncentivizedRatingCoinsImageButtonOK"));

  // No way back: the update page's only button opens the store page.
  home.Update_Now_Page = &dialog(s, canvas, "Update_Now_Page", "A new version is out");
  button(s, home.Update_Now_Page, "Update_Button", {165, 680, 570, 140, "Update"},
         home.handler("UpdateButton"));

  home.Privacy_Policy_Page = &dialog(s, canvas, "Privacy_Policy_Page", "Privacy policy");
  text(s, home.Privacy_Policy_Page, "Privacy_Text", {60, 250, 780, 120, "", "caption"},
       "Please read and accept our privacy policy to play.");
  // Reading the policy is a third action, so it gets its own row at y 420, above the Decline and
  // Accept pair that twoButtons() places at 680.
  button(s, home.Privacy_Policy_Page, "View_Privacy_Policy_Button",
         {165, 420, 570, 120, "Read the policy", "secondary"},
         home.handler("ViewPrivacyPolicyButton"));
  twoButtons(s, home.Privacy_Policy_Page, "Decline", home.handler("DeclinePrivacyPolicyPageButton"),
             "Accept", home.handler("AcceptPrivacyPolicyPageButton"));

  home.Logout_Page = &dialog(s, canvas, "Logout_Page", "Log out?");
  text(s, home.Logout_Page, "Logout_Text", {60, 230, 780, 360, "", "caption"},
       "You go to the e-mail sign-in, and this device forgets the saved e-mail and password. "
       "Your guest coins stay with this device's account: the next start signs it in again.");
  // Spaces in a label become underscores in the object name, so the right button is called
  // "Logout_Page_Log_out".
  twoButtons(s, home.Logout_Page, "Cancel", home.handler("CancelUserLogoutButton"), "Log out",
             home.handler("ProceedUserLogoutButton"));

  home.Server_Maintenance_Page =
      &dialog(s, canvas, "Server_Maintenance_Page", "Down for maintenance");
  // The page has this one button and no way to dismiss it, so the player cannot return to the hub
  // from here by a button.
  button(s, home.Server_Maintenance_Page, "Exit_Maintenance_Button", {165, 680, 570, 140, "Exit"},
         home.handler("ExitFromGameDueToServerMaintenanceButton"));

  // Uses page() and not dialog() because it has to cover the whole 1080 by 1920 canvas; the last
  // argument keeps it hidden at first, as dialog() would.
  home.Home_Scene_Loading_Page = &page(s, canvas, "Home_Scene_Loading_Page",
                                       {0, 0, 1080, 1920, "Loading...", "dialog"}, false);
}

}  // namespace

// Runs in three steps: controllers, configured values, widgets. The earn-more-coins controller is
// created but its reference is not kept, as buildEarnMoreCoins takes only the scene and the
// canvas.
void buildHomeScene(engine::Scene& s) {
  auto& home = controller<game::HomeSceneScript>(s, "HomeSceneScript");
  controller<game::EarnMoreCoinsScript>(s, "EarnMoreCoinsScript");
  home.object().add<engine::AudioSource>();
  home.Coin_Win_Sound.name = "Coin_Win_Sound";

  // Configured values; the title's remote settings may replace the version, the maintenance
  // flag, the policy link and the support address at every start.
  home.VantoroAppPackageId = "com.hilo.game";
  home.VantoroPrivacyPolicyLink = "https://hilo.example/privacy";
  home.LatestVersion = "1.0";
  home.SupportEmailAddress = "support@hilo.example";
  home.IncentivizeRating = false;
  home.ShowRatingsPage = 5;
  home.Show_Incentivize_Rating_Page_When_User_Have_More_Than_That_Coins = 100;
  home.titleId = defaults::kTitleId;

  GameObject& canvas = page(s, nullptr, "Canvas", {0, 0, 1080, 1920, "HiLo", "canvas"});
  buildPlayerInfo(s, &canvas, home);
  buildNavigation(s, &canvas, home);
  // Comes after the navigation and before the dialogs, so whatever it puts on the canvas lies over
  // the hub's buttons but under the hub's dialogs and loading cover.
  buildEarnMoreCoins(s, &canvas);
  buildPages(s, &canvas, home);
}

}  // namespace hilo::scenes
