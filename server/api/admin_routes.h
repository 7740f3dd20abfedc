// The operator's /admin/v1 routes.
#pragma once

#include "server/api/route_table.h"
#include "server/domain/backend.h"

namespace hilo::server {

// The /admin/v1 operator actions; the router lets only the admin token through.
void addAdminRoutes(RouteTable& table, Backend& backend);

}  // namespace hilo::server
