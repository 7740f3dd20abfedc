#include "home/PartnerOffer.h"

#include "game/DiceController.h"
#include "shared/BalanceChange.h"
#include "shared/Currency.h"
#include "shared/Widgets.h"
#include "startup/IpAddressLocater.h"

namespace hilo::game {

bool partnerOfferOpen(const IpAddressLocater* locater, const DiceController* dice,
                      int completedCount) {
  // A balance read that has not answered says nothing about an earlier completion: the offer
  // waits for the next visit rather than paying a second time.
  return locater && locater->userCountryCode == "US" && dice && dice->balancesLoaded &&
         completedCount == 0;
}

void payPartnerOffer(engine::Behaviour& offer, DiceController* dice, int coins,
                     const char* completionCode) {
  shared::changeBalance(offer, currency::kCoins, coins,
                        [&offer, dice, completionCode](const platform::CurrencyResult& r) {
                          if (dice) {
                            shared::setText(dice->coinCountText, r.balance);
                            dice->PlayCoinWinSound();
                          }
                          shared::changeBalance(offer, completionCode, 1);
                        });
}

}  // namespace hilo::game
