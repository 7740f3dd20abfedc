// The operator's /admin/v1 routes.
#pragma once

#include "server/api/route_table.h"
#include "server/core/clock.h"
#include "server/domain/backend.h"

namespace hilo::server {

// The /admin/v1 operator actions; the router lets only the admin token through.
void addAdminRoutes(RouteTable& table, Backend& backend);

// The operator of the admin call served on this thread, as the router found it; the actions
// record it in the audit trail. Set for the length of one call.
class OperatorScope {
 public:
  explicit OperatorScope(Operator by);
  ~OperatorScope();
  OperatorScope(const OperatorScope&) = delete;
  OperatorScope& operator=(const OperatorScope&) = delete;
};
const Operator& currentOperator();

// A test server's clock shift: {"shift_seconds": N} moves the backend's clock by N seconds and
// answers {"time", "shift_seconds"} (the whole shift). Added only when test mode is on.
void addTestClockRoute(RouteTable& table, ShiftedClock& clock);

}  // namespace hilo::server
