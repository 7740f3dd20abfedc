/*
 * Looks up coin prices in a fixed table and builds the matching catalog names.
 */
#include "payout/PayoutPrices.h"

namespace hilo::game {

int priceTier(int tier) {
  return tier >= 1 && tier <= 3 ? tier : 4;
}

int coinPrice(int dollars, int tier) {
  static constexpr int kPrices[3][4] = {
      {2000, 2500, 4000, 4500}, {5500, 7000, 11500, 13000}, {9000, 11500, 19000, 21500}};
  // Sizes other than 3 and 5 take the first row. coinPrice(3, 0) reads row 1, column 4 - 1 = 3:
  // 13000.
  const int row = dollars == 5 ? 2 : dollars == 3 ? 1 : 0;
  return kPrices[row][priceTier(tier) - 1];
}

std::string catalogItem(int dollars, int tier) {
  return std::to_string(dollars) + " USD For Tier " + std::to_string(priceTier(tier)) +
         " Countries";
}

}  // namespace hilo::game
