/*
 * Fills a price list when its scene starts: the saved player id is read, the backend is asked for
 * the coin balance, and a hook lets the derived list add its own texts before the details pages
 * are hidden. The PayPal list uses that hook to show prices for the player's country tier; the
 * Paytm list adds none. Page buttons lead to showPage() with an index into the shared array.
 */
#include "payout/PayoutPriceList.h"

#include "engine/Runtime.h"
#include "payout/PayoutPrices.h"
#include "platform/Backend.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/Store.h"
#include "shared/Currency.h"
#include "shared/StoreKeys.h"
#include "shared/Widgets.h"

namespace hilo::game {

using shared::setShown;
using shared::setText;

// The id has to be read first, because the request on the next line sends it.
void PayoutPriceList::start() {
  getPlayfabId = engine().services().store.getText(keys::kPlayerId);
  RetrieveUserInfoFromPlayfabDatabase();
  afterRequest();
  for (auto* page : pages) setShown(page, false);
}

// The index is not range-checked and must be 0, 1 or 2.
void PayoutPriceList::showPage(int index) {
  setShown(pages[static_cast<std::size_t>(index)], true);
}

void PayoutPriceList::ClosePayoutSceneButton() {
  engine().loadScene("HomeScene");
}

// The title is set before the request that depends on it. On failure the error is logged and the
// coin text keeps what it showed.
void PayoutPriceList::RetrieveUserInfoFromPlayfabDatabase() {
  auto& backend = engine().services().backend;
  backend.setTitleId(titleId);
  // Both callbacks use `this`, so they must not run once the list is destroyed; lifetime() is
  // handed over with them.
  backend.getPlayerInfo(
      lifetime(), getPlayfabId,
      [this](const platform::PlayerInfo& info) {
        engine().services().log.info("Get Player Combined Info Request Success");
        setText(RemainingCoinsValueText, currency::balanceOf(info.currencies, currency::kCoins));
      },
      [this](const platform::BackendError& error) {
        auto& log = engine().services().log;
        log.warning("Get Player Combined Info Request Failed");
        log.info(error.code);
      });
}

// Position i in the names belongs to pages[i], the page that showPage(i) opens, so the names must
// go from the smallest payout to the largest.
void PayoutPriceList::describeList(engine::FieldTable& f,
                                   const std::array<const char*, 3>& pageFields) {
  for (std::size_t i = 0; i < pages.size(); ++i) f.add(pageFields[i], pages[i]);
  HILO_FIELD(f, getPlayfabId);
  HILO_FIELD(f, RemainingCoinsValueText);
  HILO_FIELD(f, titleId);
  HILO_HANDLER(f, ClosePayoutSceneButton);
}

// For tier 2 the three texts read 2500, 7000 and 11500.
void PaypalPayoutSceneScript::ShowTextOfRequiredCoinsForPaypalPayout() {
  const int tier = engine().services().store.getInt(keys::kCountryTier);
  coinRequiredForOneDollarPaypalPayout = coinPrice(1, tier);
  coinRequiredForThreeDollarPaypalPayout = coinPrice(3, tier);
  coinRequiredForFiveDollarPaypalPayout = coinPrice(5, tier);
  setText(CoinRequiredForOneDollarPaypalPayoutText, coinRequiredForOneDollarPaypalPayout);
  setText(CoinRequiredForThreeDollarPaypalPayoutText, coinRequiredForThreeDollarPaypalPayout);
  setText(CoinRequiredForFiveDollarPaypalPayoutText, coinRequiredForFiveDollarPaypalPayout);
  // The fields hold the prices just long enough to write the texts; code that needs a price later
  // should call coinPrice().
  coinRequiredForOneDollarPaypalPayout = 0;
  coinRequiredForThreeDollarPaypalPayout = 0;
  coinRequiredForFiveDollarPaypalPayout = 0;
}

void PaypalPayoutSceneScript::describe(engine::FieldTable& f) {
  describeList(
      f, {"One_Dollar_Receive_Payment_Details_Page", "Three_Dollar_Receive_Payment_Details_Page",
          "Five_Dollar_Receive_Payment_Details_Page"});
  HILO_FIELD(f, CoinRequiredForOneDollarPaypalPayoutText);
  HILO_FIELD(f, CoinRequiredForThreeDollarPaypalPayoutText);
  HILO_FIELD(f, CoinRequiredForFiveDollarPaypalPayoutText);
  HILO_FIELD(f, coinRequiredForOneDollarPaypalPayout);
  HILO_FIELD(f, coinRequiredForThreeDollarPaypalPayout);
  HILO_FIELD(f, coinRequiredForFiveDollarPaypalPayout);
  HILO_HANDLER(f, OneDollarPayoutButton);
  HILO_HANDLER(f, ThreeDollarPayoutButton);
  HILO_HANDLER(f, FiveDollarPayoutButton);
}

void PaytmPayoutSceneScript::describe(engine::FieldTable& f) {
  describeList(f, {"Fifty_Rupees_Receive_Payment_Details_Page",
                   "OneFifty_Rupees_Receive_Payment_Details_Page",
                   "TwoFifty_Rupees_Receive_Payment_Details_Page"});
  HILO_HANDLER(f, FiftyRupeesPayoutButton);
  HILO_HANDLER(f, OneFiftyRupeesPayoutButton);
  HILO_HANDLER(f, TwoFiftyRupeesPayoutButton);
}

}  // namespace hilo::game
