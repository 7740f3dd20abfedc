/*
 * Builds the payout scene: a region choice, a PayPal and a Paytm price list, six payment-details
 * forms and the result pages. The controllers are created first, because each widget is wired to a
 * controller's handler or stored in one of its fields. Forms, titles, price rows and handler names
 * are matched purely by array position, with the PayPal sizes at 0 to 2 and the Paytm sizes at 3
 * to 5. All forms share a single wait, success and failure page, handed to them at the end once
 * those pages exist.
 */
#include "payout/PayoutPriceList.h"
#include "payout/PayoutSceneScript.h"
#include "payout/ReceivePaymentDetailsForm.h"
#include "scenes/Build.h"
#include "scenes/Scenes.h"
#include "shared/ServiceAddresses.h"
#include "shared/Texts.h"

namespace hilo::scenes {

namespace {

using game::ReceivePaymentDetailsForm;

// Creates the object, gives it its layout and adds the input field. The returned reference is to
// the component on that scene object, and buildForm keeps its address in the form.
engine::InputField& input(engine::Scene& s, GameObject* parent, std::string name, Layout layout,
                          std::string placeholder, engine::Handler onChanged) {
  GameObject& o = s.create(std::move(name), parent);
  // The "input" style is only a default; a style set by the caller stays.
  if (layout.style.empty()) layout.style = "input";
  o.layout = std::move(layout);
  auto& field = o.add<engine::InputField>();
  field.placeholder = std::move(placeholder);
  // Appended to the field's list of listeners, so further ones can be added without replacing this
  // one.
  field.onValueChanged.push_back(std::move(onChanged));
  return field;
}

// The prefix is joined to each object name, so "One_Dollar" gives "One_Dollar_Submit_Button". It
// must differ between forms, since a title's wording is found by object name and would otherwise
// land on several forms at once.
struct FormLook {
  const char* prefix;  // object names: "OneDollar_..."
  const char* title;   // "1 US dollar to PayPal"
};

// One payment-details page over the price lists, wired to its form controller.
void buildForm(engine::Scene& s, GameObject* canvas, ReceivePaymentDetailsForm& form,
               const FormLook& look, bool paytm) {
  const std::string p = look.prefix;
  auto& pageObject = page(s, canvas, p + "_Receive_Payment_Details_Page",
                          {50, 200, 980, 1500, look.title, "dialog"}, false);
  form.page = &pageObject;
  // Serves both as the label above the address field and as the placeholder within it, so the two
  // cannot drift apart.
  const char* what = paytm ? "Paytm mobile number" : "PayPal e-mail address";
  text(s, &pageObject, p + "_Name_Label", {60, 170, 860, 50, "", "caption"}, "Full name");
  form.fullNameInputField = &input(s, &pageObject, p + "_FullName_Input", {60, 225, 760, 110},
                                   "Full name", form.handler("NameLengthValidation"));
  // Centred on its input: 245 + 35 and 225 + 55 both give 280. The rows below repeat this
  // arrangement at steps of 200.
  form.Tickmark_For_Full_Name_InputField =
      &image(s, &pageObject, p + "_Name_Tick", {840, 245, 70, 70, "OK", "badge"}, false);
  text(s, &pageObject, p + "_Address_Label", {60, 370, 860, 50, "", "caption"}, what);
  // The Paytm flag picks the wording and the validation handler together. The form keeps number
  // and e-mail address in the same field members, so only the handler decides which rules apply.
  form.addressInputField =
      &input(s, &pageObject, p + "_Address_Input", {60, 425, 760, 110}, what,
             form.handler(paytm ? "paytmNumberValidation" : "PaypalEmailValidation"));
  form.addressTick =
      &image(s, &pageObject, p + "_Address_Tick", {840, 445, 70, 70, "OK", "badge"}, false);
  text(s, &pageObject, p + "_Confirm_Label", {60, 570, 860, 50, "", "caption"},
       paytm ? "Confirm the number" : "Confirm the address");
  form.confirmInputField = &input(
      s, &pageObject, p + "_Confirm_Input", {60, 625, 760, 110}, "Type it again",
      form.handler(paytm ? "paytmNumberMatchingValidation" : "PaypalEmailMatchingValidation"));
  form.confirmTick =
      &image(s, &pageObject, p + "_Confirm_Tick", {840, 645, 70, 70, "OK", "badge"}, false);
  form.Warning_Image =
      &image(s, &pageObject, p + "_Warning_Image", {60, 790, 70, 70, "!", "badge"}, false);
  // An enclosing group and the text inside it are both kept: the form holds the group as an object
  // and the text widget as the place for its message.
  form.Warning_Text =
      &page(s, &pageObject, p + "_Warning_Text", {150, 770, 770, 110, "", "group"}, false);
  form.warningText =
      &text(s, form.Warning_Text, p + "_warningText", {0, 0, 770, 110, "", "caption"});
  // Submit and close handler names come from the form's own table, so this one function can wire
  // all six forms.
  form.SubmitButton = &button(s, &pageObject, p + "_Submit_Button", {190, 950, 600, 150, "Submit"},
                              form.handler(form.table().submitHandler));
  // The form starts with empty fields, so submitting starts disabled. Nothing in this builder
  // enables it again; that is left to the form.
  form.SubmitButton->interactable = false;
  button(s, &pageObject, p + "_Close_Button", {290, 1200, 400, 130, "Close", "secondary"},
         form.handler(form.table().closeHandler));
}

}  // namespace

void buildPayoutScene(engine::Scene& s) {
  auto& region = controller<game::PayoutSceneScript>(s, "PayoutSceneScript");
  auto& paypal = controller<game::PaypalPayoutSceneScript>(s, "PaypalPayoutSceneScript");
  auto& paytm = controller<game::PaytmPayoutSceneScript>(s, "PaytmPayoutSceneScript");
  auto& ok = controller<game::PaymentSuccessfulPageScript>(s, "PaymentSuccessfulPageScript");
  // The order is a contract: looks[] below uses the same positions, and the position also decides
  // which price list receives the form's page and in which slot.
  ReceivePaymentDetailsForm* forms[] = {
      &controller<game::OneDollarReceivePaymentDetailsScript>(s, "OneDollarForm"),
      &controller<game::ThreeDollarReceivePaymentDetailsScript>(s, "ThreeDollarForm"),
      &controller<game::FiveDollarReceivePaymentDetailsScript>(s, "FiveDollarForm"),
      &controller<game::FiftyRupeesReceivePaymentDetailsScript>(s, "FiftyRupeesForm"),
      &controller<game::OneFiftyRupeesReceivePaymentDetailsScript>(s, "OneFiftyRupeesForm"),
      &controller<game::TwoFiftyRupeesReceivePaymentDetailsScript>(s, "TwoFiftyRupeesForm")};
  // Both price lists get the same title id in one chained assignment.
  paypal.titleId = paytm.titleId = defaults::kTitleId;

  // The root of the scene's pages. Keep the name: registerScenes looks up "Canvas" after this
  // builder has run, to attach the location pages to it.
  GameObject& canvas = page(s, nullptr, "Canvas", {0, 0, 1080, 1920, "Redeem coins", "canvas"});

  // The region choice.
  auto& choice = page(s, &canvas, "Payout_Page", {90, 360, 900, 1200, "Where are you?", "page"});
  region.Payout_Page = &choice;
  // The script keeps the button's object, not the button component, here and for India.
  region.Worldwide_Button =
      &button(s, &choice, "Worldwide_Button", {100, 200, 700, 170, "Worldwide: PayPal"},
              region.handler("WorldwideButton"))
           .object();
  region.India_Button = &button(s, &choice, "India_Button", {100, 410, 700, 170, "India: Paytm"},
                                region.handler("IndiaButton"))
                             .object();
  // A group inside the region page, occupying 620 to 950 between the region buttons and Back at
  // 1010. Its text and button are children, so they are shown and hidden along with it.
  auto& notice =
      page(s, &choice, "Location_Select_Warning_Page", {40, 620, 820, 330, "", "group"}, false);
  region.Location_Select_Warning_Page = &notice;
  text(s, &notice, "Location_Select_Warning_Text", {0, 0, 820, 180, "", "caption"},
       "Paytm payouts are for players in India only. Playing from elsewhere? Choose PayPal.");
  button(s, &notice, "ClosePaytmNotice_Button", {210, 200, 400, 110, "Not in India", "secondary"},
         region.handler("ClosePaytmNoticePageButton"));
  button(s, &choice, "ClosePayoutPage_Button", {250, 1010, 400, 130, "Back", "secondary"},
         region.handler("ClosePayoutPageButton"));

  // The two price lists.
  auto list = [&](game::PayoutPriceList& c, const char* name, const char* title) -> GameObject& {
    // Below the scene's title, as the region page is.
    auto& listPage = page(s, &canvas, name, {90, 360, 900, 1400, title, "page"}, false);
    text(s, &listPage, std::string(name) + "_Coins_Label", {60, 150, 780, 50, "", "caption"},
         "Your coins");
    // Unlike its neighbours this name has no list prefix, so it occurs in both lists and one title
    // wording would apply to both. The "0" is a placeholder without letters, so sceneTexts does
    // not list it.
    c.RemainingCoinsValueText =
        &text(s, &listPage, "RemainingCoinsValueText", {60, 200, 780, 90, "", "balance"}, "0");
    // The handler is taken from the list passed in, so each Back button reports to its own
    // controller.
    button(s, &listPage, std::string(name) + "_Close_Button",
           {250, 1180, 400, 130, "Back", "secondary"}, c.handler("ClosePayoutSceneButton"));
    return listPage;
  };
  auto& worldwide = list(paypal, "Worldwide_Payout_Page", "PayPal payouts");
  // The region script holds both list pages, while each list's controller holds only widgets
  // within its page.
  region.Worldwide_Payout_Page = &worldwide;
  auto& india = list(paytm, "India_Payout_Page", "Paytm payouts");
  region.India_Payout_Page = &india;
  // The arrays from here to the loop are read with one index, so a size, its handler and its price
  // field must keep the same position.
  const char* dollars[] = {"1 US dollar", "3 US dollars", "5 US dollars"};
  const char* dollarHandlers[] = {"OneDollarPayoutButton", "ThreeDollarPayoutButton",
                                  "FiveDollarPayoutButton"};
  // Addresses of the controller's pointer fields, so that the loop can create each text and store
  // it straight into the right field. Paytm has no counterpart: its rows show a size and a button
  // but no coin price.
  engine::Text** priceTexts[] = {&paypal.CoinRequiredForOneDollarPaypalPayoutText,
                                 &paypal.CoinRequiredForThreeDollarPaypalPayoutText,
                                 &paypal.CoinRequiredForFiveDollarPaypalPayoutText};
  const char* rupees[] = {"50 rupees", "150 rupees", "250 rupees"};
  const char* rupeeHandlers[] = {"FiftyRupeesPayoutButton", "OneFiftyRupeesPayoutButton",
                                 "TwoFiftyRupeesPayoutButton"};
  for (int i = 0; i < 3; ++i) {
    // Rows start at 340, 600 and 860. The last button ends at 860 + 10 + 140 = 1010, clear of Back
    // at 1180; a fourth row at 1120 would run into it.
    const float y = 340 + 260.0f * static_cast<float>(i);
    const std::string n = std::to_string(i + 1);
    text(s, &worldwide, "Paypal_Size_" + n, {60, y, 420, 80}, dollars[i]);
    text(s, &worldwide, "Paypal_Coins_Label_" + n, {60, y + 80, 200, 60, "", "caption"}, "coins:");
    *priceTexts[i] = &text(s, &worldwide, "Paypal_Price_" + n, {230, y + 75, 250, 70}, "0");
    button(s, &worldwide, "Paypal_Payout_Button_" + n, {520, y + 10, 320, 140, "Redeem"},
           paypal.handler(dollarHandlers[i]));
    // Set 30 units lower than the PayPal size, which shares its row height with a price line
    // underneath.
    text(s, &india, "Paytm_Size_" + n, {60, y + 30, 420, 80}, rupees[i]);
    button(s, &india, "Paytm_Payout_Button_" + n, {520, y + 10, 320, 140, "Redeem"},
           paytm.handler(rupeeHandlers[i]));
  }

  // The six forms, then the pages that lie over them.
  const FormLook looks[] = {
      {"One_Dollar", "1 US dollar to PayPal"},    {"Three_Dollar", "3 US dollars to PayPal"},
      {"Five_Dollar", "5 US dollars to PayPal"},  {"Fifty_Rupees", "50 rupees to Paytm"},
      {"OneFifty_Rupees", "150 rupees to Paytm"}, {"TwoFifty_Rupees", "250 rupees to Paytm"}};
  for (int i = 0; i < 6; ++i) {
    auto& form = *forms[i];
    // Amount and endpoint are copied into the form here. The amount comes from the form's own
    // table, whereas the title in looks[] is separate text that has to name the same sum.
    form.amount = form.table().amount;
    form.payoutEndpoint = defaults::kPayoutEndpoint;
    // Must run before the next statement, which copies form.page into a price list. Index 4, for
    // example, goes to paytm.pages[1], the slot of the 150 rupees button. The cast gives both
    // branches the common base type, without which the conditional would not compile. The table's
    // Paytm flag has to agree with the i < 3 test.
    buildForm(s, &canvas, form, looks[i], form.table().paytm);
    (i < 3 ? paypal : static_cast<game::PayoutPriceList&>(paytm)).pages[i % 3] = form.page;
  }
  // Covers the full 1080 by 1920 canvas, unlike the two result pages, which leave a margin around
  // them.
  auto& wait =
      page(s, &canvas, "Please_Wait_Page", {0, 0, 1080, 1920, "Please wait...", "dialog"}, false);
  auto& success = page(s, &canvas, "Payment_Successful_Page",
                       {90, 520, 900, 880, "Payment successful", "dialog"}, false);
  // Starts with the queued wording from the text table. The widget is handed to all the forms
  // below, so what one form writes stays until another write replaces it.
  auto& status = text(s, &success, "paymentStatusText", {60, 220, 780, 360},
                      shared::text(ReceivePaymentDetailsForm::kQueuedText));
  button(s, &success, "PaymentSuccessfulOk_Button", {250, 660, 400, 140, "OK"},
         ok.handler("OkButton"));
  auto& failed = page(s, &canvas, "Payment_Failed_Page",
                      {90, 520, 900, 880, "Payment failed", "dialog"}, false);
  // Fixed wording: no pointer to this text is kept, so all forms fail with the same message.
  text(s, &failed, "Payment_Failed_Text", {60, 220, 780, 360},
       "The payout could not be bought: you may not have enough coins. Nothing was taken.");
  button(s, &failed, "PaymentFailedOk_Button", {250, 660, 400, 140, "OK"},
         ok.handler("CloseFailedPageButton"));
  // The result-page script is given only the failure page, the one its CloseFailedPageButton
  // handler belongs to.
  ok.Payment_Failed_Page = &failed;
  // A second pass over the forms, needed because these pages are created after them. Every form
  // gets the same four pointers, so a form added to forms[] is covered here, but the loop above
  // still counts to 6.
  for (auto* form : forms) {
    form->Please_Wait_Page = &wait;
    form->Payment_Successful_Page = &success;
    form->Payment_Failed_Page = &failed;
    form->paymentStatusText = &status;
  }
}

}  // namespace hilo::scenes
