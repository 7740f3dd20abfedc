// What the PayPal and Paytm price lists share: the player's remaining coins from the backend,
// three payment-details pages opened by their buttons, and the way home.
#pragma once

#include <array>
#include <string>

#include "engine/Behaviour.h"

namespace hilo::game {

class PayoutPriceList : public engine::Behaviour {
 public:
  void start() override;

  void ClosePayoutSceneButton();
  void RetrieveUserInfoFromPlayfabDatabase();

  std::array<engine::GameObject*, 3> pages{};  // the three payment-details pages, by size
  std::string getPlayfabId;
  engine::Text* RemainingCoinsValueText = nullptr;
  std::string titleId;  // configured: the backend title

 protected:
  // Shows the payment-details page of payout `index` (0, 1, 2).
  void showPage(int index);
  // The fields and handlers both lists have, under the given page field names.
  void describeList(engine::FieldTable& f, const std::array<const char*, 3>& pageFields);
  // Runs between reading the player id and hiding the pages.
  virtual void afterRequest() {}
};

class PaypalPayoutSceneScript : public PayoutPriceList {
 public:
  HILO_BEHAVIOUR(PaypalPayoutSceneScript)

  void OneDollarPayoutButton() { showPage(0); }
  void ThreeDollarPayoutButton() { showPage(1); }
  void FiveDollarPayoutButton() { showPage(2); }
  void ShowTextOfRequiredCoinsForPaypalPayout();

  engine::Text* CoinRequiredForOneDollarPaypalPayoutText = nullptr;
  engine::Text* CoinRequiredForThreeDollarPaypalPayoutText = nullptr;
  engine::Text* CoinRequiredForFiveDollarPaypalPayoutText = nullptr;
  int coinRequiredForOneDollarPaypalPayout = 0;
  int coinRequiredForThreeDollarPaypalPayout = 0;
  int coinRequiredForFiveDollarPaypalPayout = 0;

 protected:
  void afterRequest() override { ShowTextOfRequiredCoinsForPaypalPayout(); }
  void describe(engine::FieldTable& f) override;
};

class PaytmPayoutSceneScript : public PayoutPriceList {
 public:
  HILO_BEHAVIOUR(PaytmPayoutSceneScript)

  void FiftyRupeesPayoutButton() { showPage(0); }
  void OneFiftyRupeesPayoutButton() { showPage(1); }
  void TwoFiftyRupeesPayoutButton() { showPage(2); }

 protected:
  void describe(engine::FieldTable& f) override;
};

}  // namespace hilo::game
