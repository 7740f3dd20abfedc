#include "home/HelpSceneScript.h"

#include "engine/Engine.h"
#include "platform/Ads.h"
#include "platform/Services.h"
#include "shared/Widgets.h"

namespace hilo::game {

using shared::setShown;

void HelpSceneScript::start() {
  // The home scene shows the banner again when it starts.
  engine().services().ads.hideBanner();
  for (auto* page :
       {Game_Overview_Page, How_To_Play_Page, How_To_Get_More_Stamina_Page,
        When_Will_I_Get_Paid_Page, How_Do_I_Get_Paid_Page, Why_Submit_Button_Is_Locked_Page})
    setShown(page, false);
}

// Pages may lie over each other: opening one never closes another.
void HelpSceneScript::OpenGameOverviewPageButton() {
  setShown(Game_Overview_Page, true);
}
void HelpSceneScript::OpenHowToPlayPageButton() {
  setShown(How_To_Play_Page, true);
}
void HelpSceneScript::OpenHowToGetMoreStaminaPageButton() {
  setShown(How_To_Get_More_Stamina_Page, true);
}
void HelpSceneScript::OpenWhenWillIGetPaidPageButton() {
  setShown(When_Will_I_Get_Paid_Page, true);
}
void HelpSceneScript::OpenHowDoIGetPaidPageButton() {
  setShown(How_Do_I_Get_Paid_Page, true);
}
void HelpSceneScript::OpenWhySubmitButtonIsLockedPage() {
  setShown(Why_Submit_Button_Is_Locked_Page, true);
}

void HelpSceneScript::GoBackToHomeScene() {
  engine().loadScene("HomeScene");
}

void HelpSceneScript::describe(engine::FieldTable& f) {
  f.add("Game_Overview_Page", Game_Overview_Page);
  f.add("How_To_Play_Page", How_To_Play_Page);
  f.add("How_To_Get_More_Stamina_Page", How_To_Get_More_Stamina_Page);
  f.add("When_Will_I_Get_Paid_Page", When_Will_I_Get_Paid_Page);
  f.add("How_Do_I_Get_Paid_Page", How_Do_I_Get_Paid_Page);
  f.add("Why_Submit_Button_Is_Locked_Page", Why_Submit_Button_Is_Locked_Page);
  f.handler("OpenGameOverviewPageButton", [this] { OpenGameOverviewPageButton(); });
  f.handler("OpenHowToPlayPageButton", [this] { OpenHowToPlayPageButton(); });
  f.handler("OpenHowToGetMoreStaminaPageButton", [this] { OpenHowToGetMoreStaminaPageButton(); });
  f.handler("OpenWhenWillIGetPaidPageButton", [this] { OpenWhenWillIGetPaidPageButton(); });
  f.handler("OpenHowDoIGetPaidPageButton", [this] { OpenHowDoIGetPaidPageButton(); });
  f.handler("OpenWhySubmitButtonIsLockedPage", [this] { OpenWhySubmitButtonIsLockedPage(); });
  f.handler("GoBackToHomeScene", [this] { GoBackToHomeScene(); });
}

}  // namespace hilo::game
