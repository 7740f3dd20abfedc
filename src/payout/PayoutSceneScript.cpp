/*
 * Switches the payout scene between its choice page and the two regional pages, and leads back to
 * the home scene. At the start the buttons are set from the saved country tier, the ad banner is
 * hidden and the choice page is the one left showing. A region button then swaps that page for its
 * own.
 */
#include "payout/PayoutSceneScript.h"

#include "engine/Runtime.h"
#include "platform/Ads.h"
#include "platform/Services.h"
#include "platform/Store.h"
#include "shared/StoreKeys.h"
#include "shared/Widgets.h"

namespace hilo::game {

using shared::setShown;

void PayoutSceneScript::start() {
  ShowPaymentLocationButton();
  engine().services().ads.hideBanner();
  setShown(Payout_Page, true);
  setShown(Worldwide_Payout_Page, false);
  setShown(India_Payout_Page, false);
}

// Hides the buttons and the notice first, so a repeated call shows no leftovers from an earlier
// tier.
void PayoutSceneScript::ShowPaymentLocationButton() {
  setShown(Worldwide_Button, false);
  setShown(India_Button, false);
  setShown(Location_Select_Warning_Page, false);
  const int tier = engine().services().store.getInt(keys::kCountryTier);
  setShown(Worldwide_Button, true);
  // Tier 3 gets both buttons and the notice; with another value, 0 included, the worldwide button
  // stands alone.
  if (tier != 3) return;
  setShown(India_Button, true);
  setShown(Location_Select_Warning_Page, true);
}

void PayoutSceneScript::WorldwideButton() {
  setShown(Worldwide_Payout_Page, true);
  setShown(Payout_Page, false);
}

void PayoutSceneScript::IndiaButton() {
  setShown(India_Payout_Page, true);
  setShown(Payout_Page, false);
}

void PayoutSceneScript::ClosePayoutPageButton() {
  engine().loadScene("HomeScene");
}

void PayoutSceneScript::ClosePaytmNoticePageButton() {
  engine().loadScene("HomeScene");
}

void PayoutSceneScript::describe(engine::FieldTable& f) {
  HILO_FIELD(f, Payout_Page);
  HILO_FIELD(f, Worldwide_Button);
  HILO_FIELD(f, India_Button);
  HILO_FIELD(f, Worldwide_Payout_Page);
  HILO_FIELD(f, India_Payout_Page);
  HILO_FIELD(f, Location_Select_Warning_Page);
  HILO_HANDLER(f, WorldwideButton);
  HILO_HANDLER(f, IndiaButton);
  HILO_HANDLER(f, ClosePayoutPageButton);
  HILO_HANDLER(f, ClosePaytmNoticePageButton);
}

void PaymentSuccessfulPageScript::OkButton() {
  engine().loadScene("HomeScene");
}

// Stays in the scene, unlike OkButton(), so the player returns to what lies behind the failure
// page.
void PaymentSuccessfulPageScript::CloseFailedPageButton() {
  setShown(Payment_Failed_Page, false);
}

void PaymentSuccessfulPageScript::describe(engine::FieldTable& f) {
  HILO_FIELD(f, Payment_Failed_Page);
  HILO_HANDLER(f, OkButton);
  HILO_HANDLER(f, CloseFailedPageButton);
}

}  // namespace hilo::game
