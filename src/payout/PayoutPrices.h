// The coin prices and catalog items of the payouts, by payout size (1, 3 or 5 US dollars) and
// country tier: tiers 1, 2 and 3 have their own column, any other value (0, undecided, included)
// takes the tier-4 one.
#pragma once

#include <string>

namespace hilo::game {

// 1, 2 or 3 as they are; anything else 4.
int priceTier(int tier);
// The coins a payout of `dollars` (1, 3 or 5) costs in `tier`.
int coinPrice(int dollars, int tier);
// "N USD For Tier T Countries".
std::string catalogItem(int dollars, int tier);

}  // namespace hilo::game
