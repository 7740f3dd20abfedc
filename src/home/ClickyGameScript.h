// Placeholder for a controller of a later feature: the scene holds it so that the controllers that
// call it find it; its calls do nothing yet.
#pragma once

#include "engine/Behaviour.h"

namespace hilo::game {

class ClickyGameScript : public engine::Behaviour {
 public:
  HILO_BEHAVIOUR(ClickyGameScript)
  bool isWatchAdForStartClickyGameButtonClicked = false;  // pending-video flag
  engine::GameObject* Watch_Ad_For_Start_Clicky_Game_Page = nullptr;
  void UserPermitedToPlayClickyGameFunction() {}
  void SaveNumberOfTimesUserIsAllowedToPlayClickyGameWithoutWatchingVideoAdsFunction() {}

 protected:
  void describe(engine::FieldTable& f) override {
    f.add("isWatchAdForStartClickyGameButtonClicked", isWatchAdForStartClickyGameButtonClicked);
    f.add("Watch_Ad_For_Start_Clicky_Game_Page", Watch_Ad_For_Start_Clicky_Game_Page);
  }
};

}  // namespace hilo::game
