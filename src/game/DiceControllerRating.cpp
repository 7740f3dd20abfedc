// DiceController's rating prompts: coin wins counted in the store prompt at set counts, Later
// sets the count back, the star button chooses the page by the coin balance, and Rate opens the
// store page and judges the time away on the return, as the home scene's prompts do.
#include <algorithm>
#include <array>

#include "engine/Runtime.h"
#include "game/DiceController.h"
#include "game/DiceVisibilityScript.h"
#include "platform/Backend.h"
#include "platform/Device.h"
#include "platform/Services.h"
#include "platform/Store.h"
#include "shared/BalanceChange.h"
#include "shared/Currency.h"
#include "shared/RatingSteps.h"
#include "shared/StoreKeys.h"
#include "shared/Texts.h"
#include "shared/Widgets.h"

namespace hilo::game {

namespace {

using shared::setShown;

// Counted coin wins that open the prompt; Later sets the count to kCountAfterLater.
constexpr std::array<int, 4> kPromptCounts{20, 25, 30, 35};
constexpr int kCountAfterLater = 10;
// A rating-points balance above this means the player has rated: no more counting.
constexpr int kRatedPoints = 99;

}  // namespace

void DiceController::ShowRatingPageAfterSomeCoinsWinning() {
  if (ratingsPageCount > kRatedPoints) return;
  ++playerWinningCountForShowingRatingsPage;
  engine().services().store.setInt(keys::kRatingWinCount, playerWinningCountForShowingRatingsPage);
  if (std::find(kPromptCounts.begin(), kPromptCounts.end(),
                playerWinningCountForShowingRatingsPage) == kPromptCounts.end())
    return;
  showRatingPage(IncentivizeRating &&
                 coinsHolder >= Show_Incentivize_Rating_Page_When_User_Have_More_Than_That_Coins);
}

void DiceController::OpenRatingsPageStarButton() {
  const int threshold = Show_Incentivize_Rating_Page_When_User_Have_More_Than_That_Coins;
  // The coins of this visit's latest win decide even when the automatic prompt may not offer
  // the incentive; the balance read's coins only when it may and the player has not rated.
  showRatingPage((IncentivizeRating && ratingsPageCount <= kRatedPoints && coins >= threshold) ||
                 coinsHolder >= threshold);
}

void DiceController::showRatingPage(bool incentivised) {
  if (auto* visibility = findDiceVisibility()) visibility->DiceInvisible();
  setShown(Incentivize_Rate_This_App_Page, incentivised);
  setShown(Rate_This_App_Page, !incentivised);
}

void DiceController::RateLaterButton() {
  rateLater(Rate_This_App_Page);
}

void DiceController::IncentivizeRatingLaterButton() {
  rateLater(Incentivize_Rate_This_App_Page);
}

void DiceController::rateLater(engine::GameObject* page) {
  // Rating points stay as they are; the prompt comes back ten counted wins later.
  setShown(page, false);
  if (auto* visibility = findDiceVisibility()) visibility->DiceVisible();
  playerWinningCountForShowingRatingsPage = kCountAfterLater;
  engine().services().store.setInt(keys::kRatingWinCount, kCountAfterLater);
}

void DiceController::RateButton() {
  CheckNormalRatingGoToPlayStoreButtonIsClicked = true;
  startTask("NormalRatingSendToPlayStoreWait", NormalRatingSendToPlayStoreWait());
}

void DiceController::IncentivizeRatingRateButton() {
  CheckIncentivizeRatingGoToPlayStoreButtonIsClicked = true;
  startTask("IncentivizeRatingSendToPlayStoreWait", IncentivizeRatingSendToPlayStoreWait());
}

void DiceController::CloseFailedToGetIncentivizedRatingCoinsImageButtonOK() {
  setShown(Failed_To_Get_Incentivize_Rating_Coins_Page, false);
}

engine::Task DiceController::NormalRatingSendToPlayStoreWait() {
  return RateSteps(false);
}

engine::Task DiceController::IncentivizeRatingSendToPlayStoreWait() {
  return RateSteps(true);
}

engine::Task DiceController::RateSteps(bool incentivised) {
  shared::RatePrompt prompt{
      .cover = Game_Scene_Loading_Page,
      .page = incentivised ? Incentivize_Rate_This_App_Page : Rate_This_App_Page,
      .failedNotice = Failed_To_Get_Incentivize_Rating_Coins_Page,
      .packageId = VantoroAppPackageId,
      .incentivised = incentivised,
      .counted =
          [this, incentivised] {
            IncrementHundredRatingPointsVirtualCurrency();
            if (incentivised) IncrementFiftyCoinVirtualCurrency();
            if (auto* visibility = findDiceVisibility()) visibility->DiceVisible();
            if (incentivised) RetrieveUserGamePointsDataFromPlayDatabaseOnStart();
          },
      // The plain page stays, and the table under it stays hidden.
      .plainNotCounted =
          [this] {
            if (auto* visibility = findDiceVisibility()) visibility->DiceInvisible();
          },
  };
  return shared::rateSteps(*this, incentivised ? incentivizedRatingAway_ : normalRatingAway_,
                           std::move(prompt));
}

void DiceController::onApplicationPause(bool paused) {
  if (paused) shared::ratingPaused(*this, normalRatingAway_, incentivizedRatingAway_);
}

void DiceController::onApplicationFocus(bool focused) {
  if (focused) shared::ratingFocused(*this, normalRatingAway_, incentivizedRatingAway_);
}

void DiceController::IncrementHundredRatingPointsVirtualCurrency() {
  shared::changeBalance(
      *this, currency::kRatingPoints, 100,
      [this](const platform::CurrencyResult& r) { ratingsPageCount = r.balance; });
}

void DiceController::IncrementFiftyCoinVirtualCurrency() {
  shared::changeBalance(*this, currency::kCoins, 50, [this](const platform::CurrencyResult&) {
    PlayCoinWinSound();
    engine().services().device.toast(shared::text("toast.ratingCredited"));
    RetrieveUserGamePointsDataFromPlayDatabaseOnStart();
  });
}

void DiceController::describeRating(engine::FieldTable& f) {
  HILO_FIELD(f, Game_Scene_Loading_Page);
  HILO_FIELD(f, IncentivizeRating);
  HILO_FIELD(f, Show_Incentivize_Rating_Page_When_User_Have_More_Than_That_Coins);
  HILO_FIELD(f, CheckNormalRatingGoToPlayStoreButtonIsClicked);
  HILO_FIELD(f, CheckIncentivizeRatingGoToPlayStoreButtonIsClicked);
  HILO_FIELD(f, incentivizedRatingMinimizedSeconds);
  HILO_FIELD(f, normalRatingMinimizedSeconds);
  HILO_HANDLER(f, OpenRatingsPageStarButton);
  HILO_HANDLER(f, RateLaterButton);
  HILO_HANDLER(f, IncentivizeRatingLaterButton);
  HILO_HANDLER(f, RateButton);
  HILO_HANDLER(f, IncentivizeRatingRateButton);
  HILO_HANDLER(f, CloseFailedToGetIncentivizedRatingCoinsImageButtonOK);
}

}  // namespace hilo::game
