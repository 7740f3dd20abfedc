/*
 * Fetches the player's balances from the backend, sends single changes to them and writes the
 * answers into the counter texts. A full read fills the counters and texts in one callback, while
 * each change waits for its own answer and uses the balance that comes back instead of adding
 * locally. Stamina also drives the bet buttons: a balance of zero or less locks them, and the
 * stamina increase unlocks them.
 */
#include "game/DiceController.h"

#include "engine/Runtime.h"
#include "platform/Backend.h"
#include "platform/Services.h"
#include "shared/BalanceChange.h"
#include "shared/Currency.h"
#include "shared/Widgets.h"

namespace hilo::game {

using shared::setInteractable;
using shared::setShown;
using shared::setText;

// Returns before the answer is there, so the counters keep their old values until the callback
// runs. Positive stamina does not lift an existing lock here; only the locking side is handled.
void DiceController::RetrieveUserGamePointsDataFromPlayDatabaseOnStart() {
  engine().services().backend.getInventory(
      lifetime(),
      [this](const platform::Balances& b) {
        auto read = [&b](const char* code) { return currency::balanceOf(b, code); };
        coins = read(currency::kCoins);
        const int stamina = read(currency::kStamina);
        const int clicky = read(currency::kClickyPoints);
        trevloOffersCompletedCount = read(currency::kInstallOffers);
        affiliateOffersCompletedCount = read(currency::kAffiliateOffers);
        balancesLoaded = true;
        isNewUserCount = read(currency::kTimedClaims);
        ratingsPageCount = read(currency::kRatingPoints);
        setText(coinCountText, coins);
        setText(staminaCountText, stamina);
        setText(clickyPointCountText, clicky);
        setText(clickyPointsRemainingCountText, clicky);
        if (stamina <= 0) ApplyZeroStaminaGuard();
      },
      [this](const platform::BackendError& e) { shared::logFailure(*this, "getInventory", e); });
}

// Touches the texts and the guard but not coins or coinsHolder, so the star button's choice of
// rating page still rests on the earlier values.
void DiceController::balanceDelivered(std::string_view code, int balance) {
  // The texts as the change's own answer writes them; no round follower hears of it.
  if (code == currency::kCoins) setText(coinCountText, balance);
  if (code == currency::kClickyPoints) {
    setText(clickyPointCountText, balance);
    setText(clickyPointsRemainingCountText, balance);
  }
  if (code != currency::kStamina) return;
  setText(staminaCountText, balance);
  if (balance <= 0) ApplyZeroStaminaGuard();
}

void DiceController::IncrementOneCoinVirtualCurrency() {
  shared::changeBalance(*this, currency::kCoins, 1, [this](const platform::CurrencyResult& r) {
    // Must be set before the rating check at the end of this callback, which compares coinsHolder
    // with the incentive threshold.
    coinsHolder = r.balance;
    setText(coinCountText, r.balance);
    for (auto* follower : roundFollowers_) follower->coinCredited();
    ShowRatingPageAfterSomeCoinsWinning();
  });
}

void DiceController::DecrementOneStaminaVirtualCurrency() {
  shared::changeBalance(*this, currency::kStamina, -1, [this](const platform::CurrencyResult& r) {
    setText(staminaCountText, r.balance);
    if (r.balance <= 0) ApplyZeroStaminaGuard();
  });
}

void DiceController::IncrementOneClickyPointsVirtualCurrency() {
  shared::changeBalance(
      *this, currency::kClickyPoints, 1, [this](const platform::CurrencyResult& r) {
        clickyPointsHolder = r.balance;
        startTask("IncrementClickyPointsTextShowingWait", IncrementClickyPointsTextShowingWait());
      });
}

// The buttons unlock in the answer, not at the request, so they stay locked while the change is
// under way. The new balance goes to staminaBalance; the stamina text is not written here.
void DiceController::IncrementStaminaVirtualCurrency() {
  shared::changeBalance(*this, currency::kStamina, randomHeartIncrementCount,
                        [this](const platform::CurrencyResult& r) {
                          staminaBalance = r.balance;
                          setShown(Guard_Play_Button, false);
                          setInteractable(Play_Button_Hi, true);
                          setInteractable(Play_Button_Lo, true);
                        });
}

// Safe to repeat: the full read, a delivered balance and a stamina debit can each call it while
// the guard is already up.
void DiceController::ApplyZeroStaminaGuard() {
  // Only the buttons are locked; the bet handlers themselves never look at stamina.
  setShown(Guard_Play_Button, true);
  setInteractable(Play_Button_Hi, false);
  setInteractable(Play_Button_Lo, false);
}

engine::Task DiceController::IncrementClickyPointsTextShowingWait() {
  // The new balance shows after the clicky celebration.
  co_await engine::seconds(1.8);
  setText(clickyPointCountText, clickyPointsHolder);
  setText(clickyPointsRemainingCountText, clickyPointsHolder);
  clickyPointsHolder = 0;
}

}  // namespace hilo::game
