/*
 * Offers a coin reward for a long enough stay on a partner's web page. The offer button appears
 * 3.5 seconds after start if the offer is open; the link button then opens the page, and the pause
 * and focus callbacks report the absence to visit_. GoToAffiliateOfferLinkButtonFunction carries
 * on after the return, has visit_ judge the stay, and either pays and hides the offer or shows the
 * failure page and allows another try. The clicked flag, lastMinimize and awaySeconds_ are the
 * state of the visit, handed to visit_ at construction.
 */
#include "home/AffiliateOffersScript.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Runtime.h"
#include "game/DiceController.h"
#include "home/PartnerOffer.h"
#include "platform/Device.h"
#include "platform/Services.h"
#include "shared/Currency.h"
#include "shared/Widgets.h"
#include "startup/IpAddressLocater.h"

namespace hilo::game {

namespace {

using shared::setInteractable;
using shared::setShown;
using shared::setText;

// A time away in whole seconds, the fraction dropped, within the 32-bit range.
int wholeSeconds(double seconds) {
  // The clamp comes before the cast because converting a double beyond int's range is undefined;
  // 12.9 gives 12, and 3e9 gives 2147483647.
  return static_cast<int>(std::clamp(std::floor(seconds),
                                     static_cast<double>(std::numeric_limits<int>::min()),
                                     static_cast<double>(std::numeric_limits<int>::max())));
}

}  // namespace

void AffiliateOffersScript::awake() {
  ipAddressLocater = scene().findObjectOfType<IpAddressLocater>();
  diceController = scene().findObjectOfType<DiceController>();
}

void AffiliateOffersScript::start() {
  setShown(Affiliate_Offer_Page, false);
  setShown(Open_Affiliate_Offers_Page_Button, false);
  setShown(Failed_To_Complete_Affiliate_Bonus_Steps_Page, false);
  startTask("CheckAffiliateOffersButton", CheckAffiliateOffersButton());
}

engine::Task AffiliateOffersScript::CheckAffiliateOffersButton() {
  co_await engine::seconds(3.5);
  // Decided once, on what the two lookups hold now.
  const bool offered =
      partnerOfferOpen(ipAddressLocater, diceController,
                       diceController ? diceController->affiliateOffersCompletedCount : 0) &&
      affiliateOfferLink != "null";
  setShown(Open_Affiliate_Offers_Page_Button, offered);
  if (!offered) co_return;
  const std::string reward = "+" + std::to_string(affiliateOfferCoinRewardValue);
  setText(AffiliateOfferCoinRewardValueText1, reward);
  setText(AffiliateOfferCoinRewardValueText2, reward);
}

void AffiliateOffersScript::OpenAffiliateOffersPageButton() {
  setShown(Affiliate_Offer_Page, true);
}

// Leaves the offer open and only asks for confirmation: the Yes handler closes both pages, the No
// handler just the question.
void AffiliateOffersScript::CloseAffiliateOffersPageButton() {
  setShown(Offer_Cancel_Page, true);
}

void AffiliateOffersScript::YesCancelAffiliateOfferPageButton() {
  setShown(Affiliate_Offer_Page, false);
  setShown(Offer_Cancel_Page, false);
}

void AffiliateOffersScript::NoHideOfferCancelPageButton() {
  setShown(Offer_Cancel_Page, false);
}

void AffiliateOffersScript::GoToAffiliateOfferLinkButton() {
  startTask("GoToAffiliateOfferLinkButtonFunction", GoToAffiliateOfferLinkButtonFunction());
}

void AffiliateOffersScript::HideFailedToCompleteAffiliateBonusStepsButton() {
  setShown(Failed_To_Complete_Affiliate_Bonus_Steps_Page, false);
}

engine::Task AffiliateOffersScript::GoToAffiliateOfferLinkButtonFunction() {
  // Set before the link opens: visit_ is built on this flag, and the pause that begins the absence
  // can follow openUrl directly.
  CheckGoToAffiliateOfferLinkButtonIsClicked = true;
  engine().services().device.openUrl(affiliateOfferLink);
  // Disabled for the whole visit so that a second tap can't start another; only the failure branch
  // below enables it again.
  setInteractable(Go_To_Affiliate_Offer_Link_Button, false);
  // Game time stands still while the partner's page is in front, so these end after the return.
  co_await engine::seconds(0.5);
  setShown(Please_Wait_Page, true);
  co_await engine::seconds(3.5);
  // Below the stay in whole seconds is below it to the millisecond: the stay is whole seconds.
  const bool stayed = visit_.judge(affiliateOfferPageStaySeconds);
  // Cleared on both outcomes, so a later try doesn't begin with the previous absence.
  minimizedSeconds = 0;
  if (!stayed) {
    setShown(Failed_To_Complete_Affiliate_Bonus_Steps_Page, true);
    setShown(Please_Wait_Page, false);
    setInteractable(Go_To_Affiliate_Offer_Link_Button, true);
    co_return;
  }
  setShown(Affiliate_Offer_Page, false);
  setShown(Please_Wait_Page, false);
  setShown(Open_Affiliate_Offers_Page_Button, false);
  payPartnerOffer(*this, diceController, affiliateOfferCoinRewardValue, currency::kAffiliateOffers);
}

// Only going to the background is recorded here; the return is taken from the focus callback, so a
// false value is ignored.
void AffiliateOffersScript::onApplicationPause(bool paused) {
  if (paused) visit_.paused(engine().services().clock.localNow());
}

void AffiliateOffersScript::onApplicationFocus(bool focused) {
  if (!focused) return;
  visit_.focused(engine().services().clock.localNow());
  // Must follow focused(), which brings awaySeconds_ up to date; 42.7 seconds away becomes 42.
  minimizedSeconds = wholeSeconds(awaySeconds_);
}

// lastMinimize and awaySeconds_ are not in the table; of the time away it holds only the whole
// seconds.
void AffiliateOffersScript::describe(engine::FieldTable& f) {
  HILO_FIELD(f, ipAddressLocater);
  HILO_FIELD(f, diceController);
  HILO_FIELD(f, Open_Affiliate_Offers_Page_Button);
  HILO_FIELD(f, Affiliate_Offer_Page);
  HILO_FIELD(f, Offer_Cancel_Page);
  HILO_FIELD(f, Go_To_Affiliate_Offer_Link_Button);
  HILO_FIELD(f, Please_Wait_Page);
  HILO_FIELD(f, Failed_To_Complete_Affiliate_Bonus_Steps_Page);
  HILO_FIELD(f, affiliateOfferLink);
  HILO_FIELD(f, affiliateOfferPageStaySeconds);
  HILO_FIELD(f, AffiliateOfferCoinRewardValueText1);
  HILO_FIELD(f, AffiliateOfferCoinRewardValueText2);
  HILO_FIELD(f, affiliateOfferCoinRewardValue);
  HILO_FIELD(f, CheckGoToAffiliateOfferLinkButtonIsClicked);
  HILO_FIELD(f, minimizedSeconds);
  HILO_HANDLER(f, OpenAffiliateOffersPageButton);
  HILO_HANDLER(f, CloseAffiliateOffersPageButton);
  HILO_HANDLER(f, YesCancelAffiliateOfferPageButton);
  HILO_HANDLER(f, NoHideOfferCancelPageButton);
  HILO_HANDLER(f, GoToAffiliateOfferLinkButton);
  HILO_HANDLER(f, HideFailedToCompleteAffiliateBonusStepsButton);
}

}  // namespace hilo::game
