// "PayoutScene"'s region choice: the worldwide (PayPal) payout for everyone, the India (Paytm)
// payout and its location notice for tier-3 players.
#pragma once

#include "engine/Behaviour.h"

namespace hilo::game {

class PayoutSceneScript : public engine::Behaviour {
 public:
  HILO_BEHAVIOUR(PayoutSceneScript)

  void start() override;

  void WorldwideButton();
  void IndiaButton();
  void ClosePayoutPageButton();
  void ClosePaytmNoticePageButton();
  void ShowPaymentLocationButton();

  engine::GameObject* Payout_Page = nullptr;
  engine::GameObject* Worldwide_Button = nullptr;
  engine::GameObject* India_Button = nullptr;
  engine::GameObject* Worldwide_Payout_Page = nullptr;
  engine::GameObject* India_Payout_Page = nullptr;
  engine::GameObject* Location_Select_Warning_Page = nullptr;

 protected:
  void describe(engine::FieldTable& f) override;
};

// The payment-successful page's OK button, back to the home scene; its sibling on the failed
// page only closes that page.
class PaymentSuccessfulPageScript : public engine::Behaviour {
 public:
  HILO_BEHAVIOUR(PaymentSuccessfulPageScript)

  void OkButton();
  void CloseFailedPageButton();

  engine::GameObject* Payment_Failed_Page = nullptr;

 protected:
  void describe(engine::FieldTable& f) override;
};

}  // namespace hilo::game
