// Scene content of the game scene's partner offers: entry buttons on the table, the offer pages
// and their notices, and the offers' configured values.
#pragma once

#include "engine/Scene.h"

namespace hilo::game {
class AffiliateOffersScript;
class TrevloOffersScript;
}  // namespace hilo::game

namespace hilo::scenes {

void buildAffiliateOffer(engine::Scene& s, engine::GameObject* canvas,
                         game::AffiliateOffersScript& affiliate);
void buildInstallOffers(engine::Scene& s, engine::GameObject* canvas,
                        game::TrevloOffersScript& install);

}  // namespace hilo::scenes
