// The help scene's page on how a round is played.
#pragma once

#include "home/InformationPage.h"

namespace hilo::game {

class HowToPlayPageScript : public InformationPage {
 public:
  HILO_BEHAVIOUR(HowToPlayPageScript)
  HowToPlayPageScript() : InformationPage("CloseHowToPlayPageButton") {}
};

}  // namespace hilo::game
