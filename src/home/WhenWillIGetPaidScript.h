// The help scene's page on how long a payout takes.
#pragma once

#include "home/InformationPage.h"

namespace hilo::game {

class WhenWillIGetPaidScript : public InformationPage {
 public:
  HILO_BEHAVIOUR(WhenWillIGetPaidScript)
  WhenWillIGetPaidScript() : InformationPage("CloseWhenWillIGetPaidPageButton") {}
};

}  // namespace hilo::game
