// The payment-details forms of the price lists. Six controllers share one behaviour and differ
// only in their table: names, payout amount, address kind (PayPal e-mail or Paytm number), the
// catalog item's size and the endpoint path. A submit buys the payout's item with coins; after a
// successful purchase the payout request is kept in the outbox (written to the store before it is
// first sent) and sent until the endpoint takes it, so a request is never lost.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/Behaviour.h"
#include "platform/Http.h"

namespace hilo::game {

class IpAddressLocater;
class UserLocationScript;

struct PaymentFormTable {
  const char* pageField;      // "One_Dollar_Receive_Payment_Details_Page"
  const char* amountField;    // "oneDollarAmount"
  const char* amount;         // "1"
  bool paytm;                 // address kind: Paytm number, else PayPal e-mail
  int dollars;                // catalog item size: 1, 3 or 5 US dollars
  const char* confirmTick;    // the confirmation tick mark's field name
  const char* closeHandler;   // "CloseOneDollarReceivePaymentDetailsPageButton"
  const char* submitHandler;  // "SendOneDollarPaymentDetailsToPhpButton"
  const char* postOperation;  // "SendOneDollarPaymentDetailsToPhp"
};

class ReceivePaymentDetailsForm : public engine::Behaviour {
 public:
  // Keys in the text table: the warnings, and the success page's status while the request
  // waits in the outbox and once it arrived.
  static constexpr const char* kNameMessage = "payout.nameTooShort";
  static constexpr const char* kPaypalMessage = "payout.paypalInvalid";
  static constexpr const char* kPaytmMessage = "payout.paytmInvalid";
  static constexpr const char* kPaypalMatchMessage = "payout.paypalsDiffer";
  static constexpr const char* kPaytmMatchMessage = "payout.paytmsDiffer";
  static constexpr const char* kQueuedText = "payout.queued";
  static constexpr const char* kReceivedText = "payout.received";

  explicit ReceivePaymentDetailsForm(const PaymentFormTable& table) : table_(table) {}
  const PaymentFormTable& table() const { return table_; }

  void awake() override;
  void start() override;
  void update() override { SubmitCondition(); }

  // The checks; lengths count 16-bit text units (code points outside the basic plane count two).
  static bool isValidName(std::string_view name);
  static bool isValidPaypalAddress(std::string_view address);
  static bool isValidPaytmNumber(std::string_view number);
  static bool canSubmitPaypal(std::string_view name, std::string_view address,
                              std::string_view confirmation);
  static bool canSubmitPaytm(std::string_view name, std::string_view number,
                             std::string_view confirmation);
  // "LocationCoordinateValue": up to 7 significant digits each, joined by " , ".
  static std::string coordinates(float latitude, float longitude);

  // Handlers.
  void ClosePageButton();
  void SubmitButtonPressed();
  void NameLengthValidation();
  void AddressValidation();
  void AddressMatchingValidation();
  // Operations.
  void SubmitCondition();
  void CheckUserCoinsVirtualCurrencyForPayout();
  void SendPaymentDetailsToPhp();
  // The request's fields, in the order they are sent.
  platform::FormFields payoutRequest() const;

  engine::GameObject* page = nullptr;
  engine::GameObject* Warning_Image = nullptr;
  engine::GameObject* Warning_Text = nullptr;
  engine::Text* warningText = nullptr;
  std::string amount;
  std::string getPlayfabId;
  engine::InputField* fullNameInputField = nullptr;
  engine::InputField* addressInputField = nullptr;
  engine::InputField* confirmInputField = nullptr;
  engine::GameObject* Tickmark_For_Full_Name_InputField = nullptr;
  engine::GameObject* addressTick = nullptr;
  engine::GameObject* confirmTick = nullptr;
  engine::Button* SubmitButton = nullptr;
  engine::GameObject* Payment_Successful_Page = nullptr;
  engine::GameObject* Payment_Failed_Page = nullptr;
  engine::GameObject* Please_Wait_Page = nullptr;
  UserLocationScript* userLocationScript = nullptr;
  IpAddressLocater* ipAddressLocater = nullptr;
  std::string currentTime;
  // Configured: the payout endpoint's base address; the path of the form's kind is appended.
  std::string payoutEndpoint;
  engine::Text* paymentStatusText = nullptr;  // on the success page

 protected:
  void describe(engine::FieldTable& f) override;

 private:
  void check(bool passes, const char* message);
  std::string nameText() const;
  std::string addressText() const;
  std::string confirmText() const;
  engine::Task HidePleaseWaitPageAfterSometime();

  const PaymentFormTable& table_;
  std::vector<std::string> keptKeys_;  // requests of this form still in the outbox
};

#define HILO_PAYMENT_FORM(Name, table)            \
  class Name : public ReceivePaymentDetailsForm { \
   public:                                        \
    HILO_BEHAVIOUR(Name)                          \
    Name() : ReceivePaymentDetailsForm(table) {}  \
  };

extern const PaymentFormTable kOneDollarForm, kThreeDollarForm, kFiveDollarForm, kFiftyRupeesForm,
    kOneFiftyRupeesForm, kTwoFiftyRupeesForm;

HILO_PAYMENT_FORM(OneDollarReceivePaymentDetailsScript, kOneDollarForm)
HILO_PAYMENT_FORM(ThreeDollarReceivePaymentDetailsScript, kThreeDollarForm)
HILO_PAYMENT_FORM(FiveDollarReceivePaymentDetailsScript, kFiveDollarForm)
HILO_PAYMENT_FORM(FiftyRupeesReceivePaymentDetailsScript, kFiftyRupeesForm)
HILO_PAYMENT_FORM(OneFiftyRupeesReceivePaymentDetailsScript, kOneFiftyRupeesForm)
HILO_PAYMENT_FORM(TwoFiftyRupeesReceivePaymentDetailsScript, kTwoFiftyRupeesForm)

}  // namespace hilo::game
