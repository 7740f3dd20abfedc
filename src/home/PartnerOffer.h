// What the affiliate and install offers share: who may see them, and how they pay.
#pragma once

#include "engine/Behaviour.h"

namespace hilo::game {

class DiceController;
class IpAddressLocater;

// The offer is open to a player located in the US whose completion balance (read by the game
// scene's balance read, which must have answered) is 0.
bool partnerOfferOpen(const IpAddressLocater* locater, const DiceController* dice,
                      int completedCount);

// Credits `coins` and shows the new balance with the coin sound; only once the coins are in is
// the completion counted under `completionCode`, so a failed credit never closes the offer
// unpaid.
void payPartnerOffer(engine::Behaviour& offer, DiceController* dice, int coins,
                     const char* completionCode);

}  // namespace hilo::game
