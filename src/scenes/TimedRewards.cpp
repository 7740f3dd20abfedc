#include "scenes/TimedRewards.h"

#include "rewards/DailyCheckInScript.h"
#include "rewards/EarnMoreCoinsScript.h"
#include "rewards/HourlyCheckInScript.h"
#include "rewards/VideoOffers1Script.h"
#include "rewards/VideoOffers2Script.h"
#include "scenes/Build.h"

namespace hilo::scenes {

namespace {

// What a countdown tile shows and where its member keeps it.
struct Tile {
  std::string name;  // the member's names: DailyCheckInButton, Daily_Check_In_Big_Text
  std::string words;
  const char* title;        // the claim button's label while it waits; above the countdown
  const char* amount;       // the big label while available
  const char* action;       // the small label while available
  engine::Handler claim;    // the claim button's handler
  engine::Handler tap;      // the countdown display's handler
  engine::Button*& button;  // the member's fields
  GameObject*& display;
  engine::Text*& timeText;
  GameObject*& big;
  GameObject*& small;
};

// The claim button's face is its title and, while the reward is available, the two labels; over
// it lies the countdown display, which answers a tap with a toast.
void buildTile(engine::Scene& s, GameObject* canvas, const Tile& t, float x) {
  constexpr float kTop = 515, kW = 235, kH = 250;
  t.button = &button(s, canvas, t.name + "Button", {x, kTop, kW, kH, t.title}, t.claim);
  GameObject* face = &t.button->object();
  page(s, face, t.words + "_Title", {0, 15, kW, 60, t.title});
  t.big = &page(s, face, t.words + "_Big_Text", {0, 70, kW, 110, t.amount});
  t.small = &page(s, face, t.words + "_Small_Text", {0, 175, kW, 55, t.action});
  auto& display =
      button(s, canvas, t.words + "_Time_Text", {x, kTop, kW, kH, "", "secondary"}, t.tap);
  t.display = &display.object();
  text(s, t.display, t.words + "_Time_Caption", {0, 25, kW, 70, "", "caption"}, t.title);
  t.timeText = &text(s, t.display, t.name + "TimeText", {0, 105, kW, 110, "", "balance"}, "");
}

}  // namespace

void buildCountdownRewards(engine::Scene& s, GameObject* canvas) {
  auto& daily = *s.findObjectOfType<game::DailyCheckInScript>();
  auto& hourly = *s.findObjectOfType<game::HourlyCheckInScript>();
  auto& video1 = *s.findObjectOfType<game::VideoOffers1Script>();
  auto& video2 = *s.findObjectOfType<game::VideoOffers2Script>();
  // Durations (docs/scenes.md): the daily one ends with the server's day at the latest.
  daily.hours = 23, daily.minutes = 59, daily.seconds = 59;
  hourly.hours = 1, hourly.minutes = 0, hourly.seconds = 0;
  video1.hours = 0, video1.minutes = 30, video1.seconds = 0;
  video2.hours = 0, video2.minutes = 30, video2.seconds = 0;

  const Tile tiles[] = {
      {"DailyCheckIn", "Daily_Check_In", "Daily check-in", "+30", "Claim",
       daily.handler("DailyCheckInButtonClicked"),
       daily.handler("DailyCheckInTimeTextButtonClicked"), daily.DailyCheckInButton,
       daily.Daily_Check_In_Time_Text, daily.DailyCheckInTimeText, daily.Daily_Check_In_Big_Text,
       daily.Daily_Check_In_Small_Text},
      {"HourlyCheckIn", "Hourly_Check_In", "Hourly check-in", "+10", "Claim",
       hourly.handler("HourlyCheckInButtonClicked"),
       hourly.handler("HourlyCheckInTimeTextButtonClicked"), hourly.HourlyCheckInButton,
       hourly.Hourly_Check_In_Time_Text, hourly.HourlyCheckInTimeText,
       hourly.Hourly_Check_In_Big_Text, hourly.Hourly_Check_In_Small_Text},
      {"VideoOffers1", "Video_Offers_1", "Video offer", "+5", "Watch",
       video1.handler("VideoOffers1ButtonClicked"),
       video1.handler("VideoOffers1TimeTextButtonClicked"), video1.VideoOffers1Button,
       video1.Video_Offers_1_Time_Text, video1.VideoOffers1TimeText, video1.Video_Offers_1_Big_Text,
       video1.Video_Offers_1_Small_Text},
      {"VideoOffers2", "Video_Offers_2", "Video offer", "+5", "Watch",
       video2.handler("VideoOffers2ButtonClicked"),
       video2.handler("VideoOffers2TimeTextButtonClicked"), video2.VideoOffers2Button,
       video2.Video_Offers_2_Time_Text, video2.VideoOffers2TimeText, video2.Video_Offers_2_Big_Text,
       video2.Video_Offers_2_Small_Text},
  };
  float x = 40;
  for (const auto& t : tiles) {
    buildTile(s, canvas, t, x);
    x += 255;
  }
}

void buildEarnMoreCoins(engine::Scene& s, GameObject* canvas) {
  auto& earn = *s.findObjectOfType<game::EarnMoreCoinsScript>();
  // The timed button's wait: an hour (and the five seconds the check always adds).
  earn.hours1 = 1;
  earn.minutes1 = 0;
  button(s, canvas, "Open_Earn_More_Coins_Page_Button", {140, 1470, 800, 130, "Earn more coins"},
         earn.handler("OpenEarnMoreCoinsPageButton"));

  auto& p = page(s, canvas, "Earn_More_Coins_Page",
                 {90, 420, 900, 1000, "Earn more coins", "dialog"}, false);
  earn.Earn_More_Coins_Page = &p;
  earn.Close_Earn_More_Coins_Page_Button =
      &button(s, &p, "Close_Earn_More_Coins_Page_Button", {760, 20, 120, 100, "X", "secondary"},
              earn.handler("CloseEarnMoreCoinsPageButton"))
           .object();
  text(s, &p, "Rate_Us_Caption", {60, 220, 780, 80, "", "caption"},
       "Enjoying HiLo? Tell others on the store.");
  button(s, &p, "Rate_Us_Now_Button", {150, 320, 600, 140, "Rate us now"},
         earn.handler("RateUsNowButton"));
  text(s, &p, "Timer_Caption", {60, 540, 780, 80, "", "caption"},
       "Start the timer; it unlocks again after an hour or on a new day.");
  earn.VideoOfferTimerButton =
      &button(s, &p, "VideoOfferTimerButton", {150, 640, 600, 140, "Start the timer"},
              earn.handler("VideoOfferTimerButtonClicked"));
  earn.TimeText = &text(s, &p, "TimeText", {60, 830, 780, 80, "", "caption"}, "");
}

}  // namespace hilo::scenes
