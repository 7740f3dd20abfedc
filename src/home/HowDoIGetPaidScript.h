// The help scene's page on how coins become a payout.
#pragma once

#include "home/InformationPage.h"

namespace hilo::game {

class HowDoIGetPaidScript : public InformationPage {
 public:
  HILO_BEHAVIOUR(HowDoIGetPaidScript)
  HowDoIGetPaidScript() : InformationPage("CloseHowDoIGetPaidPageButton") {}
};

}  // namespace hilo::game
