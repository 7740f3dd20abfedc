// The affiliate offer of the game scene: for players in the United States who have not completed
// it, a one-time coin reward for staying a configured time on a partner's web page, measured as
// the time the app spent in the background after it opened the link. Completion is the "AO"
// balance.
#pragma once

#include <string>

#include <optional>
#include "engine/Behaviour.h"

#include "platform/Clock.h"
#include "shared/TimeAway.h"

namespace hilo::game {

class DiceController;
class IpAddressLocater;

class AffiliateOffersScript : public engine::Behaviour {
 public:
  HILO_BEHAVIOUR(AffiliateOffersScript)

  void awake() override;
  void start() override;
  void onApplicationPause(bool paused) override;
  void onApplicationFocus(bool focused) override;

  // Button handlers.
  void OpenAffiliateOffersPageButton();
  void CloseAffiliateOffersPageButton();
  void YesCancelAffiliateOfferPageButton();
  void NoHideOfferCancelPageButton();
  void GoToAffiliateOfferLinkButton();
  void HideFailedToCompleteAffiliateBonusStepsButton();

  // Fields, in declaration order.
  IpAddressLocater* ipAddressLocater = nullptr;
  DiceController* diceController = nullptr;
  engine::GameObject* Open_Affiliate_Offers_Page_Button = nullptr;
  engine::GameObject* Affiliate_Offer_Page = nullptr;
  engine::GameObject* Offer_Cancel_Page = nullptr;
  engine::Button* Go_To_Affiliate_Offer_Link_Button = nullptr;
  engine::GameObject* Please_Wait_Page = nullptr;
  engine::GameObject* Failed_To_Complete_Affiliate_Bonus_Steps_Page = nullptr;
  std::string affiliateOfferLink;         // configured; "null" switches the offer off
  int affiliateOfferPageStaySeconds = 0;  // configured
  engine::Text* AffiliateOfferCoinRewardValueText1 = nullptr;
  engine::Text* AffiliateOfferCoinRewardValueText2 = nullptr;
  int affiliateOfferCoinRewardValue = 0;  // configured
  bool CheckGoToAffiliateOfferLinkButtonIsClicked = false;
  std::optional<platform::TimePoint> lastMinimize;
  int minimizedSeconds = 0;  // whole seconds, the fraction dropped

 protected:
  void describe(engine::FieldTable& f) override;

 private:
  engine::Task CheckAffiliateOffersButton();
  engine::Task GoToAffiliateOfferLinkButtonFunction();

  double awaySeconds_ = 0;  // the time away to the millisecond, behind minimizedSeconds
  shared::TimeAway visit_{CheckGoToAffiliateOfferLinkButtonIsClicked, lastMinimize, awaySeconds_};
};

}  // namespace hilo::game
