// The game's /v1 routes, one a backend operation.
#pragma once

#include "server/api/route_table.h"
#include "server/domain/backend.h"

namespace hilo::server {

// The /v1 game operations of the protocol.
void addGameRoutes(RouteTable& table, Backend& backend);

}  // namespace hilo::server
