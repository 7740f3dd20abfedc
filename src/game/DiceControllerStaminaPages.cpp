/*
 * Runs the stamina reward pages: the die is hidden while the offer is up, a random reward is
 * rolled, and the claim button is held back until the credited balance arrives. GiveStaminaReward
 * sends the credit and starts a waiting task. That task frees the button once staminaBalance is
 * above zero, and ClaimStaminaButton shows the balance and sets it back to zero for the next
 * round.
 */
#include "game/DiceController.h"

#include <string>

#include "engine/Runtime.h"
#include "game/DiceVisibilityScript.h"
#include "platform/Device.h"
#include "platform/Services.h"
#include "shared/Texts.h"
#include "shared/Widgets.h"

namespace hilo::game {

using shared::setInteractable;
using shared::setShown;
using shared::setText;

void DiceController::OpenStaminaRewardPageButton() {
  diceVisibilityScript = scene().findObjectOfType<DiceVisibilityScript>();
  if (diceVisibilityScript) diceVisibilityScript->DiceInvisible();
  setShown(Stamina_Reward_Page, true);
}

void DiceController::CloseStaminaRewardPageButton() {
  if (diceVisibilityScript) diceVisibilityScript->DiceVisible();
  setShown(Stamina_Reward_Page, false);
}

void DiceController::CloseStaminaRewardFailedPageOkButton() {
  setShown(Stamina_Reward_Failed_Page, false);
}

void DiceController::GiveStaminaReward() {
  // The upper end is exclusive, so the reward is 5 to 15 hearts; the claim toast later reads the
  // same field.
  randomHeartIncrementCount = engine().random().range(5, 16);
  setText(GotStaminaRewardPageStaminaCountText, randomHeartIncrementCount);
  IncrementStaminaVirtualCurrency();
  setShown(Got_Stamina_Reward_Page, true);
  setShown(Claim_Staminas_Button_Loading_Image, true);
  setShown(Stamina_Reward_Page, false);
  setShown(PlayButton_Enable_Disable, true);
  startTask("ClaimStaminaButtonfunctionWait", ClaimStaminaButtonfunctionWait());
}

engine::Task DiceController::ClaimStaminaButtonfunctionWait() {
  // The claim stays in its waiting state until the backend has confirmed the credit.
  co_await engine::until([this] { return staminaBalance > 0; });
  setShown(Claim_Staminas_Button_Loading_Image, false);
  setShown(Claim_Staminas_Button_Text, true);
  setInteractable(ClaimStaminasButton, true);
}

void DiceController::ClaimStaminaButton() {
  setShown(Got_Stamina_Reward_Page, false);
  setShown(Stamina_Reward_Page, true);
  setText(staminaCountText, staminaBalance);
  // Must come after the text above has taken the balance. Left above zero, it would let the next
  // reward's wait end at once, before its own credit is confirmed.
  staminaBalance = 0;
  PlayCoinWinSound();
  engine().services().device.toast(shared::text(
      "toast.heartsCredited", {{"hearts", std::to_string(randomHeartIncrementCount)}}));
  setShown(Claim_Staminas_Button_Loading_Image, false);
  setShown(Claim_Staminas_Button_Text, false);
  setInteractable(ClaimStaminasButton, false);
}

}  // namespace hilo::game
