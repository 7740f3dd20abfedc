/*
 * Drives a menu of six help pages, each shown by its own button handler. At start all six are
 * hidden and the ad banner is taken off the screen; after that the handlers only show pages and
 * never hide them, so closing is left to the page controllers. The one way out is the handler that
 * loads the home scene.
 */
#include "home/HelpSceneScript.h"

#include "engine/Runtime.h"
#include "platform/Ads.h"
#include "platform/Services.h"
#include "shared/Widgets.h"

namespace hilo::game {

using shared::setShown;

void HelpSceneScript::start() {
  // The home scene shows the banner again when it starts.
  engine().services().ads.hideBanner();
  // A page left visible in the scene file would otherwise cover the menu from the first moment. A
  // new page belongs in this list as well as in describe.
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

// The table names the page fields and button handlers to the engine.
void HelpSceneScript::describe(engine::FieldTable& f) {
  HILO_FIELD(f, Game_Overview_Page);
  HILO_FIELD(f, How_To_Play_Page);
  HILO_FIELD(f, How_To_Get_More_Stamina_Page);
  HILO_FIELD(f, When_Will_I_Get_Paid_Page);
  HILO_FIELD(f, How_Do_I_Get_Paid_Page);
  HILO_FIELD(f, Why_Submit_Button_Is_Locked_Page);
  HILO_HANDLER(f, OpenGameOverviewPageButton);
  HILO_HANDLER(f, OpenHowToPlayPageButton);
  HILO_HANDLER(f, OpenHowToGetMoreStaminaPageButton);
  HILO_HANDLER(f, OpenWhenWillIGetPaidPageButton);
  HILO_HANDLER(f, OpenHowDoIGetPaidPageButton);
  HILO_HANDLER(f, OpenWhySubmitButtonIsLockedPage);
  HILO_HANDLER(f, GoBackToHomeScene);
}

}  // namespace hilo::game
