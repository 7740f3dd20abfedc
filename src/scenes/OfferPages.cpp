/*
 * Builds the widgets of two partner offers onto a canvas the caller supplies and hands them to the
 * scripts that run them. Each builder fills in its script's configured values, creates an entry
 * button and the dialogs, stores pointers to the widgets in the script's fields and wires the
 * buttons to handlers asked for by name. Shared helpers shape the entry button and the cancel,
 * wait and failure dialogs, so the two offers differ there only in names, texts, positions and
 * handlers. Object names also key a title's wording of the labels, so renaming an object detaches
 * its wording.
 */
#include "scenes/OfferPages.h"

#include "home/AffiliateOffersScript.h"
#include "home/TrevloOffersScript.h"
#include "scenes/Build.h"
#include "shared/ServiceAddresses.h"
#include "shared/Texts.h"

namespace hilo::scenes {

namespace {

// An entry button on the table: a title on the left, the reward on the right.
struct Entry {
  // Both pointers refer to objects created in the scene; copying an Entry copies the pointers, not
  // the widgets.
  GameObject* button;
  engine::Text* reward;
};
// The layout goes to button() as a copy because its width and height still size the two children
// afterwards. For a width of 490 the reward starts at 313.6 and is 166.6 wide, which leaves about
// 10 units free at the right edge.
Entry entryButton(engine::Scene& s, GameObject* canvas, const std::string& name, Layout layout,
                  const char* title, engine::Handler open) {
  auto& b = button(s, canvas, name, layout, std::move(open));
  page(s, &b.object(), name + "_Title", {10, 0, layout.w * 0.64f, layout.h, title});
  // The reward is a text widget created empty, and its pointer is returned so that the script can
  // hold it; the title is a plain page caption that nobody keeps.
  auto& reward = text(s, &b.object(), name + "_Reward",
                      {layout.w * 0.64f, 0, layout.w * 0.34f, layout.h, "", "ink"});
  return {&b.object(), &reward};
}

GameObject& dialog(engine::Scene& s, GameObject* parent, const std::string& name, Layout layout) {
  // Overrides whatever style the caller gave. The layout is taken by value, so only this copy
  // changes.
  layout.style = "dialog";
  return page(s, parent, name, std::move(layout));
}

// The confirmation asked before an offer page closes.
GameObject& cancelPage(engine::Scene& s, GameObject* canvas, const std::string& name,
                       engine::Handler yes, engine::Handler no) {
  // Child positions are relative to the dialog: Yes spans 60 to 380 and No 420 to 740, leaving
  // equal margins of 60 in a width of 800.
  auto& p = dialog(s, canvas, name, {140, 700, 800, 500, "Leave the offer?"});
  text(s, &p, name + "_Text", {50, 180, 700, 120, "", "caption"},
       "You can come back to it any time.");
  // Yes carries the secondary style and No the default one, so staying in the offer is the
  // prominent choice.
  button(s, &p, name + "_Yes_Button", {60, 340, 320, 120, "Yes", "secondary"}, std::move(yes));
  button(s, &p, name + "_No_Button", {420, 340, 320, 120, "No"}, std::move(no));
  return p;
}

GameObject& pleaseWaitPage(engine::Scene& s, GameObject* canvas, const std::string& name) {
  auto& p = dialog(s, canvas, name, {240, 800, 600, 320, "Please wait"});
  // Centred across the dialog: 250 plus half of 100 is 300, the middle of 600.
  image(s, &p, name + "_Spinner", {250, 180, 100, 100, "", "spinner"});
  return p;
}

// Only the reason and the OK handler vary between offers; the title is fixed here, though a
// title's wording can still replace it by object name.
GameObject& failedPage(engine::Scene& s, GameObject* canvas, const std::string& name,
                       const char* why, engine::Handler ok) {
  auto& p = dialog(s, canvas, name, {140, 640, 800, 600, "Offer not completed"});
  text(s, &p, name + "_Text", {50, 190, 700, 230, "", "caption"}, why);
  button(s, &p, name + "_OK_Button", {200, 450, 400, 120, "OK"}, std::move(ok));
  return p;
}

}  // namespace

void buildAffiliateOffer(engine::Scene& s, GameObject* canvas, game::AffiliateOffersScript& a) {
  // These values live in the script's fields, not in the widgets: the link, the stay in seconds
  // and the coins. Changing the stay does not change the failure text below, which names no
  // number.
  a.affiliateOfferLink = defaults::kAffiliateOfferLink;
  a.affiliateOfferPageStaySeconds = 30;
  a.affiliateOfferCoinRewardValue = 100;

  // The left one of the two entry buttons: it ends at 530 and the install offer's starts at 550 on
  // the same row, so widening either one eats into a gap of 20.
  const Entry entry =
      entryButton(s, canvas, "Open_Affiliate_Offers_Page_Button", {40, 1390, 490, 96},
                  "Partner offer", a.handler("OpenAffiliateOffersPageButton"));
  a.Open_Affiliate_Offers_Page_Button = entry.button;
  a.AffiliateOfferCoinRewardValueText2 = entry.reward;

  auto& offer = dialog(s, canvas, "Affiliate_Offer_Page", {90, 420, 900, 1000, "Partner offer"});
  a.Affiliate_Offer_Page = &offer;
  // Handler names are plain strings, so the compiler cannot notice one that no longer matches the
  // script.
  button(s, &offer, "Close_Affiliate_Offer_Page_Button", {760, 20, 120, 100, "X", "secondary"},
         a.handler("CloseAffiliateOffersPageButton"));
  text(s, &offer, "Affiliate_Offer_Text", {60, 210, 780, 300, "", "caption"},
       "Visit our partner's page and take your time there. Come back to the game when you are "
       "done to collect your coins. The offer pays once.");
  // The second place for the reward, inside the dialog; like the one on the entry button it starts
  // empty, and the script gets a pointer to each.
  a.AffiliateOfferCoinRewardValueText1 =
      &text(s, &offer, "AffiliateOfferCoinRewardValueText1", {60, 540, 780, 120, "", "balance"});
  a.Go_To_Affiliate_Offer_Link_Button =
      &button(s, &offer, "Go_To_Affiliate_Offer_Link_Button", {150, 760, 600, 150, "Visit"},
              a.handler("GoToAffiliateOfferLinkButton"));

  // Yes comes first and No second. Both parameters have the same type, so swapping them would
  // compile and reverse the answers.
  a.Offer_Cancel_Page = &cancelPage(s, canvas, "Affiliate_Offer_Cancel_Page",
                                    a.handler("YesCancelAffiliateOfferPageButton"),
                                    a.handler("NoHideOfferCancelPageButton"));
  a.Please_Wait_Page = &pleaseWaitPage(s, canvas, "Affiliate_Please_Wait_Page");
  // The wait and cancel dialogs are switched off as soon as they exist, so that neither covers the
  // table when the scene opens.
  a.Please_Wait_Page->setActive(false);
  a.Offer_Cancel_Page->setActive(false);
  a.Failed_To_Complete_Affiliate_Bonus_Steps_Page =
      &failedPage(s, canvas, "Failed_To_Complete_Affiliate_Bonus_Steps_Page",
                  "Stay on the partner's page a little longer before you come back. You can try "
                  "again now.",
                  a.handler("HideFailedToCompleteAffiliateBonusStepsButton"));
}

void buildInstallOffers(engine::Scene& s, GameObject* canvas, game::TrevloOffersScript& t) {
  // One row ties an app's strings to the script fields it fills. The members are references, so
  // writing through a row, even a const one, writes into the script itself.
  struct AppRow {
    std::string& packageId;
    std::string& link;
    const char* word;
    const char* handler;
    engine::Button*& button;
    GameObject*& notAvailable;
    GameObject*& done;
  };
  // Row order matters: the loop below numbers the apps by position, so swapping two rows gives
  // them each other's package id and caption.
  const AppRow rows[] = {
      {t.appOnePackageId, t.appOnePromotionLink, "One", "AppOneButton", t.App_One_Button,
       t.App_One_Not_Available_Image, t.App_One_Done_Image},
      {t.appTwoPackageId, t.appTwoPromotionLink, "Two", "AppTwoButton", t.App_Two_Button,
       t.App_Two_Not_Available_Image, t.App_Two_Done_Image},
      {t.appThreePackageId, t.appThreePromotionLink, "Three", "AppThreeButton", t.App_Three_Button,
       t.App_Three_Not_Available_Image, t.App_Three_Done_Image},
      {t.appFourPackageId, t.appFourPromotionLink, "Four", "AppFourButton", t.App_Four_Button,
       t.App_Four_Not_Available_Image, t.App_Four_Done_Image},
  };

  const Entry entry = entryButton(s, canvas, "Open_Trevlo_Offers_Page_Button", {550, 1390, 490, 96},
                                  "Install & earn", t.handler("OpenTrevloOffersPageButton"));
  t.Open_Trevlo_Offers_Page_Button = entry.button;
  t.trevloCoinsRewardValueText1 = entry.reward;
  // Takes exactly the rectangle of the entry button, so the two overlap unless one is hidden. The
  // script gets the object rather than the text widget, which is what it needs to switch the
  // notice on or off.
  t.Install_Offers_Unavailable_Text =
      &text(s, canvas, "Install_Offers_Unavailable_Text", {550, 1390, 490, 96, "", "caption"},
            shared::text("offers.needsApp"))
           .object();

  auto& offer = dialog(s, canvas, "Trevlo_Offer_Page", {40, 260, 1000, 1460, "Install & earn"});
  t.Trevlo_Offer_Page = &offer;
  button(s, &offer, "Close_Trevlo_Offer_Page_Button", {860, 20, 120, 100, "X", "secondary"},
         t.handler("OpenCancelPageButton"));
  // The 50 coins are literal wording, not read from the script, so a change of the reward has to
  // be made here as well.
  text(s, &offer, "Trevlo_Offer_Text", {60, 190, 880, 170, "", "caption"},
       "Install each partner app from its button, then come back to the game. When every app "
       "is done, claim 50 coins for each.");
  t.trevloCoinsRewardValueText2 =
      &text(s, &offer, "trevloCoinsRewardValueText2", {60, 370, 400, 100, "", "balance"});
  button(s, &offer, "Open_Trevlo_App_List_Button",
         {480, 375, 460, 95, "Show the apps", "secondary"},
         t.handler("OpenTrevloAppListPageButton"));

  // Despite its name this is the panel that holds the app buttons, not a button. As a child of the
  // offer dialog it is placed relative to it, from 490 to 1210, just above the claim row at 1230.
  auto& list = page(s, &offer, "Go_To_Trevlo_App_List_Page_Button", {40, 490, 920, 720});
  t.Go_To_Trevlo_App_List_Page_Button = &list;
  float y = 30;
  int n = 1;
  for (const auto& row : rows) {
    const std::string prefix = std::string("App_") + row.word;
    // The package id is the common prefix plus the row number, 1 to 4. It must be set before the
    // link, which ends with it.
    row.packageId = std::string(defaults::kPartnerPackagePrefix) + std::to_string(n);
    row.link = std::string(defaults::kPartnerAppLink) + row.packageId;
    row.button =
        &button(s, &list, prefix + "_Button", {30, y, 860, 120, "Partner app " + std::to_string(n)},
                t.handler(row.handler));
    // Both marks share one rectangle over the right end of the app button, centred in its height
    // (30 + 60 + 30 = 120), so showing both at once would make them overlap.
    row.notAvailable =
        &image(s, &list, prefix + "_Not_Available_Image", {670, y + 30, 200, 60, "Not available"});
    row.done = &image(s, &list, prefix + "_Done_Image", {670, y + 30, 200, 60, "Done", "badge"});
    // Rows start at 30, 175, 320 and 465, which leaves y at 610 after the last one. The hide
    // button then runs from 620 to 720, exactly the panel's height, so a fifth row needs a taller
    // panel or a smaller step.
    y += 145;
    ++n;
  }
  button(s, &list, "Close_Trevlo_App_List_Button",
         {230, y + 10, 460, 100, "Hide the list", "secondary"},
         t.handler("CloseTrevloAppListPageButton"));

  t.trevloCoinsRewardValueText3 =
      &text(s, &offer, "trevloCoinsRewardValueText3", {60, 1230, 300, 110, "", "balance"});
  button(s, &offer, "Claim_Trevlo_Coin_Reward_Button", {380, 1230, 560, 130, "Claim"},
         t.handler("ClaimTrevloCoinRewardButton"));

  // Here the X of the offer dialog asks for OpenCancelPageButton, and the closing handler is wired
  // to Yes on this confirmation.
  t.Offer_Cancel_Page =
      &cancelPage(s, canvas, "Trevlo_Offer_Cancel_Page", t.handler("CloseTrevloOfferPageButton"),
                  t.handler("HideCancelPageButton"));
  t.Please_Wait_Page = &pleaseWaitPage(s, canvas, "Trevlo_Please_Wait_Page");
  t.Failed_To_Complete_Trevlo_Bonus_Steps_Page =
      &failedPage(s, canvas, "Failed_To_Complete_Trevlo_Bonus_Steps_Page",
                  "An app counts once it is installed through its button and you are back in the "
                  "game. The coins come when every app of the offer is done.",
                  t.handler("HideFailedToCompleteTrevloBonusStepsButton"));
}

}  // namespace hilo::scenes
