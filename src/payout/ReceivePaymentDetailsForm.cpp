/*
 * Carries a payout form from typed details to a delivered request. One implementation serves the
 * PayPal and Paytm forms, with table_ supplying what differs: field and handler names, the payout
 * size and which checks apply. The validation handlers drive the ticks and the shared warning,
 * while SubmitCondition judges the texts afresh to unlock the submit button. A press first buys
 * the catalog item with coins; once that succeeds, the details go to the outbox, and the form
 * holds the request's key until the outbox lets go of it. The status text follows those keys.
 */
#include "payout/ReceivePaymentDetailsForm.h"

#include <cstdio>

#include "engine/Runtime.h"
#include "payout/PayoutPrices.h"
#include "platform/Backend.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Outbox.h"
#include "platform/Services.h"
#include "platform/Store.h"
#include "shared/BalanceChange.h"
#include "shared/Currency.h"
#include "shared/ServiceAddresses.h"
#include "shared/StoreKeys.h"
#include "shared/Texts.h"
#include "shared/TimeOfDay.h"
#include "shared/Widgets.h"
#include "startup/IpAddressLocater.h"
#include "startup/UserLocationScript.h"

namespace hilo::game {

namespace {

using shared::setShown;
using shared::setText;

// Length in 16-bit text units: a character outside the basic plane (a four-byte UTF-8 sequence)
// counts two, as a surrogate pair.
std::size_t characters(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) {
    // Continuation bytes have the form 10xxxxxx and are skipped, so a two-byte letter such as "é"
    // counts one.
    if ((c & 0xC0) != 0x80) ++n;
    // A lead byte of the form 11110xxx opens a four-byte sequence and adds the second unit: an
    // emoji of that length counts two.
    if ((c & 0xF8) == 0xF0) ++n;
  }
  return n;
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool endsWith(std::string_view text, std::string_view end) {
  // The size test must come first: with a shorter text the subtraction would wrap round and substr
  // would throw.
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Changes ASCII letters alone, so the bytes of multi-byte UTF-8 characters pass through intact.
std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string number(float v) {
  char buffer[32];
  // Seven significant digits hide the noise of widening a float to double: 40.7128f prints as
  // "40.7128", and 0 as "0". The longest result, with sign and exponent, fits well within the
  // buffer.
  std::snprintf(buffer, sizeof buffer, "%.7G", static_cast<double>(v));
  return buffer;
}

}  // namespace

// Item size and names of each member of the family.
const PaymentFormTable kOneDollarForm = {"One_Dollar_Receive_Payment_Details_Page",
                                         "oneDollarAmount",
                                         "1",
                                         false,
                                         1,
                                         "Tickmark_For_Conform_InputField",
                                         "CloseOneDollarReceivePaymentDetailsPageButton",
                                         "SendOneDollarPaymentDetailsToPhpButton",
                                         "SendOneDollarPaymentDetailsToPhp"};
// The tick's field is spelled "Confirm" here and "Conform" in the one-dollar form. describe
// registers each name exactly as written, so these spellings are bindings and not free to be
// tidied.
const PaymentFormTable kThreeDollarForm = {"Three_Dollar_Receive_Payment_Details_Page",
                                           "threeDollarAmount",
                                           "3",
                                           false,
                                           3,
                                           "Tickmark_For_Confirm_InputField",
                                           "CloseThreeDollarReceivePaymentDetailsPageButton",
                                           "SendThreeDollarPaymentDetailsToPhpButton",
                                           "SendThreeDollarPaymentDetailsToPhp"};
const PaymentFormTable kFiveDollarForm = {"Five_Dollar_Receive_Payment_Details_Page",
                                          "fiveDollarAmount",
                                          "5",
                                          false,
                                          5,
                                          "Tickmark_For_Confirm_InputField",
                                          "CloseFiveDollarReceivePaymentDetailsPageButton",
                                          "SendFiveDollarPaymentDetailsToPhpButton",
                                          "SendFiveDollarPaymentDetailsToPhp"};
// The rupee forms set the Paytm flag, yet their size is still given in dollars: 50, 150 and 250
// rupees go with 1, 3 and 5, the sizes catalogItem and coinPrice accept.
const PaymentFormTable kFiftyRupeesForm = {"Fifty_Rupees_Receive_Payment_Details_Page",
                                           "fiftyRupeesAmount",
                                           "50",
                                           true,
                                           1,
                                           "Tickmark_For_Conform_Paytm_Number_InputField",
                                           "ClosefiftyRupeesReceivePaymentDetailsPageButton",
                                           "SendfiftyRupeesPaymentDetailsToPhpButton",
                                           "SendfiftyRupeesPaymentDetailsToPhp"};
const PaymentFormTable kOneFiftyRupeesForm = {"OneFifty_Rupees_Receive_Payment_Details_Page",
                                              "oneFiftyRupeesAmount",
                                              "150",
                                              true,
                                              3,
                                              "Tickmark_For_Conform_Paytm_Number_InputField",
                                              "CloseOneFiftyRupeesReceivePaymentDetailsPageButton",
                                              "SendOneFiftyRupeesPaymentDetailsToPhpButton",
                                              "SendOneFiftyRupeesPaymentDetailsToPhp"};
// Capitals differ within this row, "TwoFifty" in the close handler and "Twofifty" in the submit
// one; both are registered as they stand.
const PaymentFormTable kTwoFiftyRupeesForm = {"TwoFifty_Rupees_Receive_Payment_Details_Page",
                                              "twoFiftyRupeesAmount",
                                              "250",
                                              true,
                                              5,
                                              "Tickmark_For_Conform_Paytm_Number_InputField",
                                              "CloseTwoFiftyRupeesReceivePaymentDetailsPageButton",
                                              "SendTwofiftyRupeesPaymentDetailsToPhpButton",
                                              "SendTwofiftyRupeesPaymentDetailsToPhp"};

bool ReceivePaymentDetailsForm::isValidName(std::string_view name) {
  // Five units or more, spaces included: "Li Wu" passes and "Anna" does not.
  return characters(name) > 4;
}

// Looser than canSubmitPaypal, which also wants a ".com" ending. Passing here gives the tick and
// opens the confirmation field, but does not by itself unlock the submit button.
bool ReceivePaymentDetailsForm::isValidPaypalAddress(std::string_view address) {
  return contains(address, "@") && contains(address, ".") && characters(address) > 12;
}

bool ReceivePaymentDetailsForm::isValidPaytmNumber(std::string_view number) {
  // Spaces and prefixes count as well, so ten digits typed with a space in the middle make 11 and
  // fail.
  return characters(number) == 10;
}

bool ReceivePaymentDetailsForm::canSubmitPaypal(std::string_view name, std::string_view address,
                                                std::string_view confirmation) {
  // The ending is compared as typed, so ".COM" does not match, and the confirmation must equal the
  // address in case too. Lower-casing happens later, in payoutRequest.
  return contains(address, "@") && endsWith(address, ".com") && isValidName(name) &&
         characters(address) > 12 && address == confirmation;
}

bool ReceivePaymentDetailsForm::canSubmitPaytm(std::string_view name, std::string_view number,
                                               std::string_view confirmation) {
  return isValidName(name) && isValidPaytmNumber(number) && number == confirmation;
}

// Gives for example "40.7128 , -74.006", with a space on both sides of the comma.
std::string ReceivePaymentDetailsForm::coordinates(float latitude, float longitude) {
  return number(latitude) + " , " + number(longitude);
}

void ReceivePaymentDetailsForm::awake() {
  userLocationScript = scene().findObjectOfType<UserLocationScript>();
  ipAddressLocater = scene().findObjectOfType<IpAddressLocater>();
}

void ReceivePaymentDetailsForm::start() {
  auto services = engine().services();
  getPlayfabId = services.store.getText(keys::kPlayerId);
  // Stays locked until AddressValidation accepts the address it is to repeat.
  if (confirmInputField) confirmInputField->interactable = false;
  for (auto* o : {Payment_Successful_Page, Payment_Failed_Page, Please_Wait_Page, Warning_Image,
                  Warning_Text})
    setShown(o, false);
  setText(warningText, std::string());
  // Taken once, here; payoutRequest later sends this same text.
  currentTime = shared::localDateTimeText(services.clock.localNow());
  services.log.info(currentTime);
}

// A missing input field reads as empty, which fails the length checks and so keeps the submit
// button locked.
std::string ReceivePaymentDetailsForm::nameText() const {
  return fullNameInputField ? fullNameInputField->text : std::string();
}

std::string ReceivePaymentDetailsForm::addressText() const {
  return addressInputField ? addressInputField->text : std::string();
}

std::string ReceivePaymentDetailsForm::confirmText() const {
  return confirmInputField ? confirmInputField->text : std::string();
}

// The three validations share one warning, so it tells the result of the latest check, and a pass
// clears what another check left. SubmitCondition therefore does not rely on it.
void ReceivePaymentDetailsForm::check(bool passes, const char* message) {
  setShown(Warning_Image, !passes);
  setShown(Warning_Text, !passes);
  setText(warningText, passes ? std::string() : shared::text(message));
}

void ReceivePaymentDetailsForm::NameLengthValidation() {
  const bool passes = isValidName(nameText());
  setShown(Tickmark_For_Full_Name_InputField, passes);
  check(passes, kNameMessage);
}

void ReceivePaymentDetailsForm::AddressValidation() {
  const bool passes =
      table_.paytm ? isValidPaytmNumber(addressText()) : isValidPaypalAddress(addressText());
  // Works both ways: editing a valid address into an invalid one locks the confirmation field
  // again.
  if (confirmInputField) confirmInputField->interactable = passes;
  setShown(addressTick, passes);
  check(passes, table_.paytm ? kPaytmMessage : kPaypalMessage);
}

void ReceivePaymentDetailsForm::AddressMatchingValidation() {
  // Two empty texts match and pass here; the length rules in the submit checks still refuse them.
  const bool passes = addressText() == confirmText();
  setShown(confirmTick, passes);
  check(passes, table_.paytm ? kPaytmMatchMessage : kPaypalMatchMessage);
}

// Judges the texts themselves rather than the ticks, then refreshes the delivery status of
// requests already handed over.
void ReceivePaymentDetailsForm::SubmitCondition() {
  const bool valid = table_.paytm ? canSubmitPaytm(nameText(), addressText(), confirmText())
                                  : canSubmitPaypal(nameText(), addressText(), confirmText());
  shared::setInteractable(SubmitButton, valid);
  // With nothing pending the status text is left alone, so a final "received" message stays in
  // place on later calls.
  if (keptKeys_.empty()) return;
  auto& outbox = engine().services().outbox;
  // A key the outbox no longer holds counts as delivered. With two keys kept and one gone the
  // status remains queued; it changes to received when the second goes.
  std::erase_if(keptKeys_, [&](const std::string& key) { return !outbox.holds(key); });
  setText(paymentStatusText, shared::text(keptKeys_.empty() ? kReceivedText : kQueuedText));
}

void ReceivePaymentDetailsForm::ClosePageButton() {
  setShown(page, false);
}

void ReceivePaymentDetailsForm::SubmitButtonPressed() {
  // The purchase is started before the wait page appears. Even an immediate answer would not leave
  // that page stuck, because hiding it is put off by a second.
  CheckUserCoinsVirtualCurrencyForPayout();
  setShown(Please_Wait_Page, true);
}

void ReceivePaymentDetailsForm::CheckUserCoinsVirtualCurrencyForPayout() {
  auto services = engine().services();
  // The same stored tier picks both the item and its price, so the two agree: size 3 in tier 2
  // buys "3 USD For Tier 2 Countries" at that column's price.
  const int tier = services.store.getInt(keys::kCountryTier);
  services.backend.purchaseItem(
      lifetime(), catalogItem(table_.dollars, tier), coinPrice(table_.dollars, tier),
      currency::kCoins,
      [this](const platform::PurchaseResult&) {
        // The success page reports the purchase, not the delivery of the request, which
        // paymentStatusText tells separately. A failed purchase sends no details at all.
        setShown(Payment_Successful_Page, true);
        SendPaymentDetailsToPhp();
        startTask("HidePleaseWaitPageAfterSometime", HidePleaseWaitPageAfterSometime());
      },
      [this](const platform::BackendError& error) {
        setShown(Payment_Failed_Page, true);
        startTask("HidePleaseWaitPageAfterSometime", HidePleaseWaitPageAfterSometime());
        shared::logFailure(*this, "purchaseItem", error);
      });
}

// Reads the input fields at the moment of the call, so it must run while they still hold the
// submitted details. Without a location the coordinates become "0 , 0".
platform::FormFields ReceivePaymentDetailsForm::payoutRequest() const {
  const float latitude = userLocationScript ? userLocationScript->latitude : 0;
  const float longitude = userLocationScript ? userLocationScript->longitude : 0;
  return {
      {"FullNameFieldValue", nameText()},
      {table_.paytm ? "PaytmNumberFieldValue" : "PaypalEmailFieldValue", lowerCase(addressText())},
      {table_.paytm ? "RupeesAmountValue" : "DollarAmountValue", amount},
      {"LocationCoordinateValue", coordinates(latitude, longitude)},
      {"PlayfabIdValue", getPlayfabId},
      // Empty while the lookup has not answered: the purchase is made, the request must go.
      {"UserCountryValue", ipAddressLocater ? ipAddressLocater->userCountry : std::string()},
      {"UserPayoutDateValue", currentTime}};
}

void ReceivePaymentDetailsForm::SendPaymentDetailsToPhp() {
  auto services = engine().services();
  // The configured endpoint is joined directly to a path that starts with a slash, so it should
  // not end in one.
  const std::string url =
      payoutEndpoint + (table_.paytm ? "/PaytmPayout.php" : "/PaypalPayout.php");
  std::string key = services.outbox.keep(platform::kFormRequest, url, payoutRequest());
  if (key.empty()) {
    // No outbox to keep it: sent once, as it stands.
    services.http.postForm(lifetime(), url, payoutRequest(), {});
    // Without a key there is nothing to follow, so the status text is not touched.
    return;
  }
  // The key must be in the list before SubmitCondition runs, since an empty list makes it return
  // before looking at the outbox.
  keptKeys_.push_back(std::move(key));
  setText(paymentStatusText, shared::text(kQueuedText));
  SubmitCondition();
}

// Both purchase outcomes end here, so the result page is already up when the wait page goes.
engine::Task ReceivePaymentDetailsForm::HidePleaseWaitPageAfterSometime() {
  co_await engine::seconds(1);
  setShown(Please_Wait_Page, false);
}

// Registers the shared members under names that vary by form: addressInputField is
// "paytmNumberInputField" on a Paytm form and "paypalEmailInputField" on a PayPal one. A new
// member of the family needs its own table, not its own describe.
void ReceivePaymentDetailsForm::describe(engine::FieldTable& f) {
  const bool paytm = table_.paytm;
  f.add(table_.pageField, page);
  HILO_FIELD(f, Warning_Image);
  HILO_FIELD(f, Warning_Text);
  HILO_FIELD(f, warningText);
  f.add(table_.amountField, amount);
  HILO_FIELD(f, getPlayfabId);
  HILO_FIELD(f, fullNameInputField);
  f.add(paytm ? "paytmNumberInputField" : "paypalEmailInputField", addressInputField);
  f.add(paytm ? "conformPaytmNumberInputField" : "conformInputField", confirmInputField);
  HILO_FIELD(f, Tickmark_For_Full_Name_InputField);
  f.add(paytm ? "Tickmark_Paytm_Number_InputField" : "Tickmark_Paypal_Email_InputField",
        addressTick);
  f.add(table_.confirmTick, confirmTick);
  HILO_FIELD(f, SubmitButton);
  HILO_FIELD(f, Payment_Successful_Page);
  HILO_FIELD(f, Payment_Failed_Page);
  HILO_FIELD(f, Please_Wait_Page);
  HILO_FIELD(f, userLocationScript);
  HILO_FIELD(f, ipAddressLocater);
  HILO_FIELD(f, currentTime);
  HILO_FIELD(f, payoutEndpoint);
  HILO_FIELD(f, paymentStatusText);
  // Lambdas stand in for HILO_HANDLER where the registered name comes from the table or the
  // payment kind and differs from the method's.
  f.handler(table_.closeHandler, [this] { ClosePageButton(); });
  f.handler(table_.submitHandler, [this] { SubmitButtonPressed(); });
  HILO_HANDLER(f, NameLengthValidation);
  f.handler(paytm ? "paytmNumberValidation" : "PaypalEmailValidation",
            [this] { AddressValidation(); });
  f.handler(paytm ? "paytmNumberMatchingValidation" : "PaypalEmailMatchingValidation",
            [this] { AddressMatchingValidation(); });
}

}  // namespace hilo::game
