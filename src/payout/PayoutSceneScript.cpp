#include "payout/PayoutSceneScript.h"

#include "engine/Engine.h"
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

void PayoutSceneScript::ShowPaymentLocationButton() {
  setShown(Worldwide_Button, false);
  setShown(India_Button, false);
  setShown(Location_Select_Warning_Page, false);
  const int tier = engine().services().store.getInt(keys::kCountryTier);
  setShown(Worldwide_Button, true);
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
  f.add("Payout_Page", Payout_Page);
  f.add("Worldwide_Button", Worldwide_Button);
  f.add("India_Button", India_Button);
  f.add("Worldwide_Payout_Page", Worldwide_Payout_Page);
  f.add("India_Payout_Page", India_Payout_Page);
  f.add("Location_Select_Warning_Page", Location_Select_Warning_Page);
  f.handler("WorldwideButton", [this] { WorldwideButton(); });
  f.handler("IndiaButton", [this] { IndiaButton(); });
  f.handler("ClosePayoutPageButton", [this] { ClosePayoutPageButton(); });
  f.handler("ClosePaytmNoticePageButton", [this] { ClosePaytmNoticePageButton(); });
}

void PaymentSuccessfulPageScript::OkButton() {
  engine().loadScene("HomeScene");
}

void PaymentSuccessfulPageScript::CloseFailedPageButton() {
  setShown(Payment_Failed_Page, false);
}

void PaymentSuccessfulPageScript::describe(engine::FieldTable& f) {
  f.add("Payment_Failed_Page", Payment_Failed_Page);
  f.handler("OkButton", [this] { OkButton(); });
  f.handler("CloseFailedPageButton", [this] { CloseFailedPageButton(); });
}

}  // namespace hilo::game
