// The help scene's page on stamina, shown as hearts, and how to win more.
#pragma once

#include "home/InformationPage.h"

namespace hilo::game {

class HowToGetMoreStaminaScript : public InformationPage {
 public:
  HILO_BEHAVIOUR(HowToGetMoreStaminaScript)
  HowToGetMoreStaminaScript() : InformationPage("CloseHowToGetMoreStaminaPageButton") {}
};

}  // namespace hilo::game
