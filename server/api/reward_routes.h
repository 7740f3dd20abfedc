// The routes of the outside parties that confirm rewards: the ad network's reward callback and
// the install partners' postbacks, and the game's read of its confirmed installs.
#pragma once

#include "server/api/route_table.h"
#include "server/domain/backend.h"

namespace hilo::server {

// GET /v1/ads/reward-callback?...&signature=SIG&key_id=ID (server/domain/reward_callbacks.h):
// 200 {"ok": true, "kept": bool} for a callback that verifies, kept false when its transaction
// id came before; 403 Forbidden for a signature, key or time that fails; 400 for the rest.
// GET /v1/partners/install-postback?...&signature=HEX (server/domain/partner_postbacks.h): the
// same answers. POST /v1/partners/installed {} with a session: {"packages": [...]}, the partner
// apps the player installed as their partners confirmed them.
void addRewardRoutes(RouteTable& routes, Backend& backend);

}  // namespace hilo::server
