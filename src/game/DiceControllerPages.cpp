// DiceController's navigation pages: the back key opens the exit page, which quits, goes home
// (with the transition interstitial) or closes again; help opens the help scene.
#include <algorithm>

#include "engine/Runtime.h"
#include "game/DiceController.h"
#include "game/DiceVisibilityScript.h"
#include "game/InstantHelpScript.h"
#include "shared/Widgets.h"

namespace hilo::game {

namespace {

using shared::setShown;

constexpr double kBeforeHomeSeconds = 0.05;

bool shown(const engine::GameObject* page) {
  return page && page->activeSelf();
}

}  // namespace

DiceVisibilityScript* DiceController::findDiceVisibility() {
  diceVisibilityScript = scene().findObjectOfType<DiceVisibilityScript>();
  return diceVisibilityScript;
}

void DiceController::OpenExitGamePage() {
  // Pressed again while the page is open, it does the same again: back never closes the page.
  if (auto* visibility = findDiceVisibility()) visibility->DiceInvisible();
  setShown(Exit_Game_Page, true);
}

bool DiceController::tableCovered() const {
  return std::any_of(tablePages_.begin(), tablePages_.end(),
                     [](const shared::TablePage* p) { return p->coversTable(); }) ||
         (instantHelpScript && shown(instantHelpScript->Instant_Help_Page)) ||
         shown(Exit_Game_Page) || shown(Rate_This_App_Page) ||
         shown(Incentivize_Rate_This_App_Page) || shown(Stamina_Reward_Page) ||
         shown(Got_Stamina_Reward_Page) || shown(Stamina_Reward_Failed_Page);
}

void DiceController::CloseGameQuitPageButton() {
  // The exit page opens over any page; the die comes back only when none of those covering
  // the table is still open beneath it.
  setShown(Exit_Game_Page, false);
  if (!tableCovered() && diceVisibilityScript) diceVisibilityScript->DiceVisible();
}

void DiceController::QuitGameButton() {
  engine().quit();
}

void DiceController::GoBackToHomeSceneButton() {
  startTask("GoBackToHomeSceneButtonFunction", GoBackToHomeSceneButtonFunction());
}

engine::Task DiceController::GoBackToHomeSceneButtonFunction() {
  ShowInterstitialAdsOnTransition();
  co_await engine::seconds(kBeforeHomeSeconds);
  engine().loadScene("HomeScene");
}

void DiceController::GoToHelpPageButton() {
  // Not a transition of the interstitial rule.
  engine().loadScene("HelpScene");
}

void DiceController::describePages(engine::FieldTable& f) {
  HILO_FIELD(f, diceVisibilityScript);
  HILO_FIELD(f, clickyGameScript);
  HILO_FIELD(f, instantHelpScript);
  HILO_HANDLER(f, CloseGameQuitPageButton);
  HILO_HANDLER(f, QuitGameButton);
  HILO_HANDLER(f, GoBackToHomeSceneButton);
  HILO_HANDLER(f, GoToHelpPageButton);
}

}  // namespace hilo::game
