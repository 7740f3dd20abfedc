// What the operator sees of a payout: its item's tier beside the stored request.
#pragma once

#include "server/storage/storage.h"

namespace hilo::server {

// A payout as the admin views list it: the request, its purchase's item, price and currency
// (in `payout`), and the tier that item is priced for (0 when the title no longer has it).
struct PayoutView {
  PayoutRecord payout;
  int tier = 0;
};

}  // namespace hilo::server
