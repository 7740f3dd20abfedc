// The help scene's page on why the payout form's submit button stays locked.
#pragma once

#include "home/InformationPage.h"

namespace hilo::game {

class WhySubmitButtonIsLockedScript : public InformationPage {
 public:
  HILO_BEHAVIOUR(WhySubmitButtonIsLockedScript)
  WhySubmitButtonIsLockedScript() : InformationPage("CloseWhySubmitButtonIsLockedPage") {}
};

}  // namespace hilo::game
