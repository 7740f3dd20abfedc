// The help scene: six information pages on the game and on payouts, opened from a menu and
// closed by their own controllers, and the way back to the home scene.
#pragma once

#include "engine/Behaviour.h"

namespace hilo::game {

class HelpSceneScript : public engine::Behaviour {
 public:
  HILO_BEHAVIOUR(HelpSceneScript)

  void start() override;

  // Button handlers.
  void OpenGameOverviewPageButton();
  void OpenHowToPlayPageButton();
  void OpenHowToGetMoreStaminaPageButton();
  void OpenWhenWillIGetPaidPageButton();
  void OpenHowDoIGetPaidPageButton();
  void OpenWhySubmitButtonIsLockedPage();
  void GoBackToHomeScene();

  // Fields, in declaration order.
  engine::GameObject* Game_Overview_Page = nullptr;
  engine::GameObject* How_To_Play_Page = nullptr;
  engine::GameObject* How_To_Get_More_Stamina_Page = nullptr;
  engine::GameObject* When_Will_I_Get_Paid_Page = nullptr;
  engine::GameObject* How_Do_I_Get_Paid_Page = nullptr;
  engine::GameObject* Why_Submit_Button_Is_Locked_Page = nullptr;

 protected:
  void describe(engine::FieldTable& f) override;
};

}  // namespace hilo::game
