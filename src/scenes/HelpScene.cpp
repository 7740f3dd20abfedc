/*
 * Builds the help menu: a column of buttons, a contact button, a way back, and one scrolling text
 * page for each topic. A table of PageText rows drives it, and each row yields a menu button and a
 * page. Opening and closing are split: the menu button calls the scene's controller, while the
 * close button calls the script that sits on the page itself. The pages are made after the menu,
 * so they cover it when shown, and their pointers go to the scene's controller.
 */
#include "home/GameOverviewPageScript.h"
#include "home/HelpSceneScript.h"
#include "home/HowDoIGetPaidScript.h"
#include "home/HowToGetMoreStaminaScript.h"
#include "home/HowToPlayPageScript.h"
#include "home/LaunchURL.h"
#include "home/WhenWillIGetPaidScript.h"
#include "home/WhySubmitButtonIsLockedScript.h"
#include "scenes/Build.h"
#include "scenes/Scenes.h"

namespace hilo::scenes {

namespace {

// The pages' texts: paragraphs separated by blank lines, drawn as scrolling text.
constexpr const char* kOverview =
    "HiLo is a dice game that pays. Every round you bet whether the next throw of the die lands "
    "higher or lower than the last one, and every right guess earns a coin.\n\n"
    "Coins are what you collect. You earn them by winning rounds, from the daily and hourly "
    "check-ins, the video offers, the bonus videos, the clicky game and the partner offers. "
    "When you have enough, turn them into a payout on the Redeem coins page.\n\n"
    "Hearts are your stamina: each lost round costs one. When they run out, watch a short video "
    "to get more.\n\n"
    "Clicky points come from winning streaks: every fourth win in a row adds one. Spend a clicky "
    "point to play the clicky game, a quick tapping game in which every tap is worth a coin.\n\n"
    "Timed rewards: the daily check-in pays 30 coins, the hourly check-in 10 coins, and the two "
    "video offers 5 coins each for a short video. After a claim each one counts down until it "
    "can be claimed again. The countdowns run on the game server's clock, so changing the time on "
    "your device does not bring them closer.\n\n"
    "Partner offers, for players in the United States: visit a partner's page or install partner "
    "apps for extra coins. Each offer pays once.";

// The tip follows from counting faces. After a 1, five of six faces win for HI. After a 3, three
// faces win for HI and two for LO, and the sixth, another 3, loses either way. The rule that an
// equal throw loses is also stated in the game scene's instant help.
constexpr const char* kHowToPlay =
    "1. Look at the face of the die on the table: that is the number to beat.\n\n"
    "2. Press HI if you think the next throw will show a higher number, or LO if you think it "
    "will be lower.\n\n"
    "3. The die is thrown. When it has settled, a little under three seconds later, your bet is "
    "judged and the buttons come back.\n\n"
    "A right guess wins one coin. A wrong guess costs one heart, and so does the same number "
    "again: a 4 after a 4 is neither higher nor lower.\n\n"
    "The dots under the statistics count your wins in a row. The fourth win in a row earns a "
    "clicky point, with confetti, and the count starts again. A loss clears the dots.\n\n"
    "Played, Won and Lost count your rounds on this device; Reset stats sets them back to zero "
    "and leaves your coins alone.\n\n"
    "Tip: after a 1 almost every throw is higher, after a 6 almost every throw is lower. Around "
    "3 and 4 it is close to a coin toss.";

// Quotes the labels of the game scene's buttons, Get more hearts and Claim, so renaming a button
// there means changing this text as well.
constexpr const char* kStamina =
    "Stamina is shown as hearts at the top of the game.\n\n"
    "Every lost round costs one heart, a winning one costs nothing. When your hearts reach zero "
    "the HI and LO buttons are locked.\n\n"
    "To get more hearts, press Get more hearts and watch the short video to the end. You get "
    "between 5 and 15 hearts at once, and the buttons unlock. Press Claim to go back to the "
    "game.\n\n"
    "If the video is closed before it ends, no hearts are given; you can try again straight "
    "away.\n\n"
    "Your hearts, like your coins, are kept on the game server with your account, so they are "
    "the same on every visit.";

// The limit of 10 working days appears twice, as the longest wait and as the moment to write in;
// keep the two equal. When the coins are taken is also told in the next text, and the two must
// agree.
constexpr const char* kWhenPaid =
    "Every payout request is checked by our team before it is sent, to keep the game fair for "
    "everyone.\n\n"
    "Most payouts arrive within 3 to 5 working days of your request. At busy times it can take "
    "up to 10 working days. PayPal payouts arrive in US dollars, Paytm payouts in Indian "
    "rupees.\n\n"
    "The coins are taken from your balance when you submit the form, and the request is on its "
    "way when the Payment successful page shows.\n\n"
    "A request whose details are wrong cannot be paid: check your PayPal address or Paytm number "
    "before you submit.\n\n"
    "Waited longer than 10 working days? Write to us with the player id shown on the home screen "
    "and the date of your request.";

// The amounts are typed out here, so a payout added or changed in the game does not show up until
// this text is edited.
constexpr const char* kHowPaid =
    "1. Press Redeem coins on the home screen.\n\n"
    "2. Choose where you are: worldwide payouts go to PayPal (1, 3 or 5 US dollars), payouts in "
    "India to Paytm (50, 150 or 250 rupees).\n\n"
    "3. Pick a payout. The coins it needs are shown beside it; the price depends on the country "
    "you play from.\n\n"
    "4. Type your full name and your PayPal e-mail address or Paytm mobile number, type the "
    "address or number again to confirm it, and press Submit.\n\n"
    "The coins are taken when the payout is bought, and the request goes to our payout team "
    "with the details you typed. If you do not have enough coins, nothing is taken.";

// Players use this list to unlock the form, so its limits have to match the form's checks exactly.
// Mind the edges: a name of 4 characters locks and one of 5 passes, and a PayPal address of 12
// characters still locks while 13 is the first length that passes.
constexpr const char* kSubmitLocked =
    "The Submit button unlocks only when every field of the payout form is right. It stays "
    "locked while:\n\n"
    "- your name has fewer than 5 characters;\n\n"
    "- the PayPal address is not a full e-mail address ending in .com, or is 12 characters or "
    "shorter;\n\n"
    "- the Paytm number is not exactly 10 digits;\n\n"
    "- the confirmation is not exactly the same as the address or number above it.\n\n"
    "A warning on the form says what is wrong, and a tick shows beside each field that is right. "
    "Fix the field the warning names and the button unlocks by itself.\n\n"
    "Still locked? Write to us from the help menu and tell us which payout you chose.";

// One row of the help menu. The handlers are given as strings, so the compiler cannot tell when a
// script's handler is renamed and the row is not.
struct PageText {
  // Also the stem of the other object names: Game_Overview_Page gives Game_Overview_Page_Button in
  // the menu, and _Text and _Close_Button on the page.
  const char* field;  // the page's name
  const char* title;
  const char* body;
  // Looked up on the scene's controller, because the page's own script is not created until after
  // the menu.
  const char* openHandler;
  // Looked up on the script attached to the page, not on the scene's controller.
  const char* closeHandler;
};

// Makes one page with its script, scrolling text and close button, and returns the page for the
// caller to store. PageScript must be a component with a page field and a handler() lookup. The
// script goes on the page object itself and is pointed back at it, and it has to exist before the
// close button can be bound to it.
template <class PageScript>
GameObject* addPage(engine::Scene& s, GameObject* canvas, const PageText& p) {
  GameObject& pageObject = page(s, canvas, p.field, {50, 160, 980, 1600, p.title, "dialog"});
  auto& controller = pageObject.add<PageScript>();
  controller.page = &pageObject;
  text(s, &pageObject, std::string(p.field) + "_Text", {50, 200, 880, 1150, "", "scroll"}, p.body);
  button(s, &pageObject, std::string(p.field) + "_Close_Button", {290, 1410, 400, 130, "Close"},
         controller.handler(p.closeHandler));
  return &pageObject;
}

}  // namespace

void buildHelpScene(engine::Scene& s) {
  auto& help = controller<game::HelpSceneScript>(s, "HelpSceneScript");
  GameObject& canvas = page(s, nullptr, "Canvas", {0, 0, 1080, 1920, "Help", "canvas"});

  // The row order counts twice: it is the order of the menu buttons, and the addPage calls at the
  // end pick rows by index. Moving a row without changing those indexes would give a page script
  // another topic's text and a close handler it was not written for.
  const PageText pages[] = {
      {"Game_Overview_Page", "Game overview", kOverview, "OpenGameOverviewPageButton",
       "CloseGameOverviewPageButton"},
      {"How_To_Play_Page", "How to play", kHowToPlay, "OpenHowToPlayPageButton",
       "CloseHowToPlayPageButton"},
      {"How_To_Get_More_Stamina_Page", "Hearts and stamina", kStamina,
       "OpenHowToGetMoreStaminaPageButton", "CloseHowToGetMoreStaminaPageButton"},
      {"When_Will_I_Get_Paid_Page", "When will I get paid?", kWhenPaid,
       "OpenWhenWillIGetPaidPageButton", "CloseWhenWillIGetPaidPageButton"},
      {"How_Do_I_Get_Paid_Page", "How do I get paid?", kHowPaid, "OpenHowDoIGetPaidPageButton",
       "CloseHowDoIGetPaidPageButton"},
      {"Why_Submit_Button_Is_Locked_Page", "Why is Submit locked?", kSubmitLocked,
       "OpenWhySubmitButtonIsLockedPage", "CloseWhySubmitButtonIsLockedPage"},
  };
  // A float, since a braced rectangle does not accept a running int without a cast. The six
  // buttons start at 380, 545, 710, 875, 1040 and 1205, each 140 high with a gap of 25, and y
  // leaves the loop at 1370. That puts the contact button at 1410 and the back button at 1590, so
  // a seventh topic would push both down by 165.
  float y = 380;
  for (const auto& p : pages) {
    button(s, &canvas, std::string(p.field) + "_Button", {140, y, 800, 140, p.title, "secondary"},
           help.handler(p.openHandler));
    y += 165;
  }
  // Starts with an empty click action, because the component that handles the click lives on this
  // button's own object and can be added only once the button exists.
  auto& contact =
      button(s, &canvas, "Contact_Us_Button", {140, y + 40, 800, 140, "Write to us"}, {});
  auto& launch = contact.object().add<game::LaunchURL>();
  // The mailto scheme asks the system for a mail program instead of a browser.
  launch.URL = "mailto:support@hilo.example";
  // Binds the click now that the component is there, replacing the empty action from above.
  contact.onClick = {launch.handler("urlLinkOrWeb")};
  button(s, &canvas, "Back_Button", {140, y + 220, 800, 140, "Back"},
         help.handler("GoBackToHomeScene"));

  // The pages lie over the menu; the scene's controller hides them when it starts.
  help.Game_Overview_Page = addPage<game::GameOverviewPageScript>(s, &canvas, pages[0]);
  help.How_To_Play_Page = addPage<game::HowToPlayPageScript>(s, &canvas, pages[1]);
  help.How_To_Get_More_Stamina_Page =
      addPage<game::HowToGetMoreStaminaScript>(s, &canvas, pages[2]);
  help.When_Will_I_Get_Paid_Page = addPage<game::WhenWillIGetPaidScript>(s, &canvas, pages[3]);
  help.How_Do_I_Get_Paid_Page = addPage<game::HowDoIGetPaidScript>(s, &canvas, pages[4]);
  help.Why_Submit_Button_Is_Locked_Page =
      addPage<game::WhySubmitButtonIsLockedScript>(s, &canvas, pages[5]);
}

}  // namespace hilo::scenes
