// The game scene's bonus indicator and page and the clicky game's page, with their configured
// values (docs/scenes.md lists them).
#include "game/DiceController.h"
#include "home/ClickyGameScript.h"
#include "rewards/BonusPageScript.h"
#include "scenes/Build.h"
#include "scenes/GameSceneParts.h"

namespace hilo::scenes {

// Sets the two thresholds of the bonus offer and builds its meter. The offer's own pages are left
// to buildBonusPage, because they are created after the round's pages and so lie over them, while
// the meter lies beneath.
void buildBonusIndicator(engine::Scene& s, GameObject* canvas, game::BonusPageScript& bonus) {
  // Throws to fill the indicator and the coins needed before the page is offered: a new player
  // meets the offer after a few minutes of play.
  bonus.Show_RVA_Bonus_Page = 25;
  bonus.Show_RVA_Bonus_Page_When_User_Have_More_Than_That_Coins = 10;

  auto& bar = image(s, canvas, "BonusPageShowingIndicatorFillBarImage",
                    {40, 780, 900, 50, "Bonus", "meter"});
  // image() returns the object and not the component it added, so the Image is fetched back here
  // to reach its fillAmount.
  bonus.BonusPageShowingIndicatorFillBarImage = bar.get<engine::Image>();
  bonus.BonusPageShowingIndicatorFillBarImage->fillAmount = 0;
  // Stands 20 to the right of the meter, which ends at 940, and shares its vertical centre at 805.
  button(s, canvas, "OpenBonusPageShowingIndicatorInfoImage_Button",
         {960, 775, 80, 60, "?", "secondary"},
         bonus.handler("OpenBonusPageShowingIndicatorInfoImageButton"));
}

// Builds the five bonus pages as siblings on the canvas, so their order here is their stacking
// order: the cancel question lies over the offer it is asked from, and the waiting page over them
// all. They are created active, as page() does by default.
void buildBonusPage(engine::Scene& s, GameObject* canvas, game::BonusPageScript& bonus) {
  // The 100 coins are written out here and in the offer's title below. They are plain labels, so a
  // different bonus amount means editing both.
  bonus.Bonus_Page_Showing_Indicator_Info_Image =
      &page(s, canvas, "Bonus_Page_Showing_Indicator_Info_Image",
            {140, 850, 800, 240,
             "Every throw fills the bonus bar. Once it is full, a win can open a bonus of 100 "
             "coins.",
             "page"});

  auto& offer = page(s, canvas, "Bonus_Rewarded_Video_Ad_page",
                     {90, 420, 900, 1060, "Bonus: 100 coins", "dialog"});
  bonus.Bonus_Rewarded_Video_Ad_page = &offer;
  // The 75 seconds are fixed text, repeated in Failed_Bonus_Steps_Text. Change the two together,
  // and only along with the limit they describe.
  text(s, &offer, "Bonus_Steps_Text", {60, 230, 780, 400},
       "Watch the video, tap the ad, install the app it shows, then come back after at least "
       "75 seconds.");
  bonus.Watch_Bonus_Rewarded_Video_Ad_Button = &button(
      s, &offer, "Watch_Bonus_Rewarded_Video_Ad_Button", {150, 720, 600, 150, "Watch video"},
      bonus.handler("WatchBonusRewardedVideoAdButton"));
  // The X does not close the offer directly: its handler is the one for the cancel question, so
  // that the player is asked before giving up the bonus.
  bonus.Close_Bonus_Rewarded_Video_Ad_PageButton =
      &button(s, &offer, "Close_Bonus_Rewarded_Video_Ad_PageButton",
              {760, 20, 120, 100, "X", "secondary"}, bonus.handler("ShowBonusCancelPageButton"));

  auto& failed = page(s, canvas, "Failed_To_Complete_Bonus_Steps_Page",
                      {140, 640, 800, 600, "Bonus steps not completed", "dialog"});
  bonus.Failed_To_Complete_Bonus_Steps_Page = &failed;
  text(s, &failed, "Failed_Bonus_Steps_Text", {50, 200, 700, 220},
       "Watch the whole video, tap the ad, install one new app and stay away at least 75 "
       "seconds.");
  button(s, &failed, "HideFailedToCompleteBonusStepsPage_Button", {200, 450, 400, 120, "OK"},
         bonus.handler("HideFailedToCompleteBonusStepsPageButton"));

  auto& cancel =
      page(s, canvas, "Bonus_Cancel_Page", {140, 680, 800, 560, "Give up the bonus?", "dialog"});
  bonus.Bonus_Cancel_Page = &cancel;
  text(s, &cancel, "Bonus_Cancel_Text", {50, 200, 700, 120},
       "The bonus bar starts again from empty.");
  // twoButtons() would not fit this page: it places its buttons at y 680, below the page's height
  // of 560. The emphasis is also turned round here, with "Yes" in the secondary style and "No" in
  // the default one.
  button(s, &cancel, "YesCancelBonusRewardedVideoAdPage_Button",
         {60, 380, 320, 120, "Yes", "secondary"},
         bonus.handler("YesCancelBonusRewardedVideoAdPageButton"));
  button(s, &cancel, "NoHideBonusCancelPage_Button", {420, 380, 320, 120, "No"},
         bonus.handler("NoHideBonusCancelPageButton"));

  auto& wait =
      page(s, canvas, "Bonus_Please_Wait_Page", {240, 800, 600, 320, "Please wait", "dialog"});
  bonus.Please_Wait_Page = &wait;
  image(s, &wait, "Bonus_Please_Wait_Spinner", {250, 180, 100, 100, "", "spinner"});
  // AfterClickingBonusRewardedVideoAdFunction grants without the checks: no button is bound to it.
}

// Configures the clicky controller and builds its page, with the notices nested inside it. It also
// writes to the dice controller, so it needs both controllers, and the opening button must have
// been built already.
void buildClickyPage(engine::Scene& s, GameObject* canvas, game::ClickyGameScript& clicky,
                     game::DiceController& dc) {
  clicky.object().add<engine::AudioSource>();
  clicky.Button_Click_Sound_1.name = "Button_Click_Sound_1";
  // Players this rich buy their games with videos; from the same balance the after-game ad
  // comes without its notice.
  clicky.ShowWatchAdForStartClickyGameWhenUserHaveMoreThanThatCoins = 1000;
  clicky.showQuickClickyGameAds = true;
  clicky.ShowQuickClickyGameAdsByUserCoinValue = 1000;

  // The button was created with an empty handler in its list. Assigning a new list replaces that
  // entry, whereas push_back would leave it in front of the real one. If the field is null, the
  // binding is skipped.
  if (dc.Open_Clicky_Page_Button)
    dc.Open_Clicky_Page_Button->onClick = {clicky.handler("OpenClickyPageButton")};

  // All that follows is a child of this page, so positions count from its corner at (40, 300): the
  // tap button at (250, 540) appears at (290, 840) on the canvas.
  auto& game = page(s, canvas, "Clicky_Game_Page", {40, 300, 1000, 1420, "Clicky game", "dialog"});
  clicky.Clicky_Game_Page = &game;
  clicky.Close_Clicky_Game_Page_Button =
      &button(s, &game, "Close_Clicky_Game_Page_Button", {860, 20, 120, 100, "X", "secondary"},
              clicky.handler("CloseClickyPageButton"));
  text(s, &game, "Clicky_Points_Label", {60, 190, 400, 50, "", "caption"}, "Clicky points");
  // The dice controller's second clicky-point text lives here.
  dc.clickyPointsRemainingCountText =
      &text(s, &game, "clickyPointsRemainingCountText", {60, 240, 400, 90, "", "balance"}, "0");

  auto& timer = page(s, &game, "Time_Count_Timer", {540, 190, 400, 140, "", "group"});
  clicky.Time_Count_Timer = &timer;
  text(s, &timer, "Time_Count_Label", {0, 0, 400, 50, "", "caption"}, "Time");
  clicky.timeCountText = &text(s, &timer, "timeCountText", {0, 50, 400, 90, "", "balance"}, "3");

  text(s, &game, "Click_Count_Label", {300, 360, 400, 50, "", "caption"}, "Taps");
  clicky.Click_Count_Text = &text(s, &game, "Click_Count_Text", {300, 410, 400, 90}, "0");
  clicky.Clicky_Button = &button(s, &game, "Clicky_Button", {250, 540, 500, 460, "TAP!", "tap"},
                                 clicky.handler("ClickyButton"));
  // The key is set on the finished object because the layout list given to button() ends with the
  // style.
  clicky.Clicky_Button->object().layout.key = "space";
  clicky.Start_Playing_Clicky_Game_Button =
      &button(s, &game, "Start_Playing_Clicky_Game_Button",
              {150, 1080, 700, 150, "Play for 1 clicky point"},
              clicky.handler("StartPlayingClickyGameButton"));

  // The notices are drawn over the page, so they come last.
  auto& won = page(s, &game, "Clicky_Game_Collectable_Coin_Image",
                   {100, 420, 800, 620, "You won", "dialog"});
  clicky.Clicky_Game_Collectable_Coin_Image = &won;
  // The amount is a text of its own, apart from its "coins" caption, so the controller can replace
  // the number alone.
  clicky.clickyGameCollectableCoinText =
      &text(s, &won, "clickyGameCollectableCoinText", {100, 190, 600, 160, "", "balance"}, "0");
  text(s, &won, "Clicky_Won_Coins_Label", {100, 340, 600, 60, "", "caption"}, "coins");
  button(s, &won, "ClickyGameCoinClaim_Button", {200, 450, 400, 130, "Claim"},
         clicky.handler("ClickyGameCoinClaimButton"));

  auto& none =
      page(s, &game, "No_Clicky_Points_Page", {100, 420, 800, 560, "No clicky points", "dialog"});
  clicky.No_Clicky_Points_Page = &none;
  text(s, &none, "No_Clicky_Points_Text", {50, 190, 700, 180},
       "Win four rounds in a row to earn a clicky point.");
  button(s, &none, "BackFromClickyGameOk_Button", {200, 400, 400, 120, "OK"},
         clicky.handler("BackFromClickyGameOkButton"));

  auto& watch = page(s, &game, "Watch_Ad_For_Start_Clicky_Game_Page",
                     {100, 420, 800, 600, "Watch a video to play", "dialog"});
  clicky.Watch_Ad_For_Start_Clicky_Game_Page = &watch;
  text(s, &watch, "Watch_Ad_For_Start_Text", {50, 190, 700, 180},
       "A video buys this game and up to three more.");
  button(s, &watch, "WatchAdForStartClickyGame_Button", {150, 420, 500, 130, "Watch video"},
         clicky.handler("WatchAdForStartClickyGameButton"));
  button(s, &watch, "CloseWatchAdForStartClickyGame_Button", {660, 20, 120, 100, "X", "secondary"},
         clicky.handler("CloseWatchAdForStartClickyGameButton"));

  // Created last, so it lies over the other notices too. The "Clicky_" prefix keeps its object
  // name apart from the dice controller's Showing_Ads_Page in the same scene.
  clicky.Showing_Ads_Page =
      &page(s, &game, "Clicky_Showing_Ads_Page", {200, 520, 600, 300, "Showing an ad", "dialog"});
}

}  // namespace hilo::scenes
