// The help scene's page on the game as a whole: coins, clicky points and the timed rewards.
#pragma once

#include "home/InformationPage.h"

namespace hilo::game {

class GameOverviewPageScript : public InformationPage {
 public:
  HILO_BEHAVIOUR(GameOverviewPageScript)
  GameOverviewPageScript() : InformationPage("CloseGameOverviewPageButton") {}
};

}  // namespace hilo::game
