/*
 * Plays the rounds: a bet throws a new die, waits 2.7 s and compares the face read from the
 * trigger contacts with the previous round's face. The outcome updates the totals, the winning
 * streak, the balances and the sounds, and the new face becomes the next reference. The steps run
 * as separate timed tasks, tied together by their delays and by the shared DiceDotCount and
 * previousDiceDotCount. The totals change in memory; loading and saving them are separate calls.
 */
#include "game/DiceController.h"

#include <array>
#include <string>

#include "engine/Runtime.h"
#include "game/DiceColorChangeHandlerScript.h"
#include "platform/Device.h"
#include "platform/Services.h"
#include "platform/Store.h"
#include "shared/StoreKeys.h"
#include "shared/Widgets.h"

namespace hilo::game {

namespace {

using shared::setShown;

// The spawn point of every die, throws and the opening throw alike.
constexpr engine::Vec3 kSpawnPoint{0, 0, 25};

}  // namespace

// Overwrites the totals in memory, so rounds counted since the last SaveGameData are dropped.
void DiceController::LoadGameData() {
  auto& store = engine().services().store;
  totalWinCount = store.getInt(keys::kTotalWinCount);
  totalLoseCount = store.getInt(keys::kTotalLoseCount);
  totalPlayedCount = store.getInt(keys::kTotalPlayedCount);
}

void DiceController::SaveGameData() {
  auto& store = engine().services().store;
  store.setInt(keys::kTotalWinCount, totalWinCount);
  store.setInt(keys::kTotalLoseCount, totalLoseCount);
  store.setInt(keys::kTotalPlayedCount, totalPlayedCount);
}

// Saves the zeros at once, so a later load can't bring the old totals back. The winning streak and
// the reference face are kept.
void DiceController::DeleteStatisticsButton() {
  totalWinCount = 0;
  totalLoseCount = 0;
  totalPlayedCount = 0;
  SaveGameData();
}

void DiceController::CloseRoundLosePopupBoard() {
  setShown(Round_Lose_Popup_Board, false);
}
void DiceController::DisplayWinShowTextBackground() {
  setShown(Win_Show_Text_Background, true);
}
void DiceController::HideWinShowTextBackground() {
  setShown(Win_Show_Text_Background, false);
}

void DiceController::playOnce(const engine::AudioClip& clip) {
  if (ado) ado->playOneShot(clip);
}

void DiceController::spawnDie() {
  if (!Dice) return;
  // Only the rotation comes from throwSpawn; the position is fixed, and without a throwSpawn the
  // die gets the default rotation.
  const engine::Quat orientation = throwSpawn ? throwSpawn->worldPose().rotation : engine::Quat{};
  scene().instantiate(*Dice, kSpawnPoint, orientation);
}

void DiceController::hideIndicatorDots() {
  for (auto* dot : {Indicator_Dot_Image_1, Indicator_Dot_Image_2, Indicator_Dot_Image_3,
                    Indicator_Dot_Image_4, Indicator_Dot_Image_5})
    setShown(dot, false);
}

void DiceController::playRound(Bet bet) {
  // The old die has to go before spawnDie runs, or the search by tag could find the new one.
  if (auto* previous = scene().findWithTag("Cube")) scene().destroy(*previous);
  HideWinShowTextBackground();
  spawnDie();
  // Hidden until NextThrowWait ends, so the buttons can't start a second throw while this one is
  // still unjudged.
  setShown(PlayButton_Enable_Disable, false);
  startTask("NextThrowWait", NextThrowWait());
  if (bet == Bet::Hi)
    startTask("HiButtonPointUpdateWait", HiButtonPointUpdateWait());
  else
    startTask("LoBottunPointUpdateWait", LoBottunPointUpdateWait());
  for (auto* follower : roundFollowers_) follower->diceThrown();
}

// With a reference of 4, a 5 wins for Hi and a 3 wins for Lo. The comparison needs the old
// reference, which win and lose replace only afterwards.
void DiceController::judge(Bet bet) {
  // An equal face loses for both bets.
  const bool won =
      bet == Bet::Hi ? DiceDotCount > previousDiceDotCount : DiceDotCount < previousDiceDotCount;
  if (won)
    win();
  else
    lose();
}

void DiceController::win() {
  // Raised before the check below, which picks the dot to light from the new count.
  ++clickyRoundWinningCount;
  CheckClickyRoundWinningCount();
  ++totalPlayedCount;
  ++totalWinCount;
  IncrementOneCoinVirtualCurrency();
  DisplayWinShowTextBackground();
  PlayCoinWinSound();
  previousDiceDotCount = DiceDotCount;
  if (diceColorChangeHandlerScript)
    diceColorChangeHandlerScript->DontChangeDiceColorWhenPlayerWinTheGameCountFunction();
}

void DiceController::lose() {
  InterstitialAdShowing();
  clickyRoundWinningCount = 0;
  startTask("HideIndicatorDotOnLosingTheRound", HideIndicatorDotOnLosingTheRound());
  ++totalLoseCount;
  ++totalPlayedCount;
  DecrementOneStaminaVirtualCurrency();
  setShown(Round_Lose_Popup_Board, true);
  PlayStaminaLoseSound();
  startTask("DoActionWhenGameIsOver", DoActionWhenGameIsOver());
  previousDiceDotCount = DiceDotCount;
  if (diceColorChangeHandlerScript)
    diceColorChangeHandlerScript->ChangeDiceColorWhenPlayerLooseTheGameCountFunction();
}

// Four wins in a row light dots 1 to 4, and the fourth also earns a clicky point. A loss before
// that sets the count back to 0, so the next win lights dot 1.
void DiceController::CheckClickyRoundWinningCount() {
  switch (clickyRoundWinningCount) {
    case 1:
      setShown(Indicator_Dot_Image_1, true);
      break;
    case 2:
      setShown(Indicator_Dot_Image_2, true);
      break;
    case 3:
      setShown(Indicator_Dot_Image_3, true);
      break;
    case 4:
      setShown(Indicator_Dot_Image_4, true);
      IncrementOneClickyPointsVirtualCurrency();
      startTask("HideWinningClickyImageAfterSomeTime", HideWinningClickyImageAfterSomeTime());
      // Without this reset a fifth win would reach the default branch and light nothing; with it,
      // that win lights dot 1 again.
      clickyRoundWinningCount = 0;
      startTask("HideIndicatorDotOnLosingTheRound", HideIndicatorDotOnLosingTheRound());
      if (ExplodeConfettiParticlesOnFlamePointWinnnng)
        ExplodeConfettiParticlesOnFlamePointWinnnng->play();
      PlayCelebrationSound();
      break;
    default:
      break;
  }
}

// A tag that is no side marker gives 0 and leaves the last face in place.
void DiceController::onTriggerEnter(const engine::Contact& other) {
  // Every entry overwrites the last; the judging step reads whatever is here at 2.7 s.
  if (const int face = faceForTag(other.tag)) DiceDotCount = face;
}

void DiceController::onCollisionEnter(const engine::Contact&) {
  static const std::array<const engine::AudioClip DiceController::*, 6> kDrops{
      &DiceController::dice_Drop_Sound_1, &DiceController::dice_Drop_Sound_2,
      &DiceController::dice_Drop_Sound_3, &DiceController::dice_Drop_Sound_4,
      &DiceController::dice_Drop_Sound_5, &DiceController::dice_Drop_Sound_6};
  // The index n - 1 needs n from 1 to 6, so the upper bound 7 must never be drawn.
  const int n = engine().random().range(1, 7);
  playOnce(this->*kDrops[static_cast<size_t>(n - 1)]);
}

engine::Task DiceController::PlayButtonsShowingWaitOnStart() {
  setShown(PlayButton_Enable_Disable, false);
  co_await engine::seconds(2);
  setShown(PlayButton_Enable_Disable, true);
}

engine::Task DiceController::PreviousDiceDotCountFunction() {
  spawnDie();
  // The opening throw is not judged; it only gives the first round its reference face.
  co_await engine::seconds(2.7);
  previousDiceDotCount = DiceDotCount;
}

// Keep this wait equal to the 2.7 s of the two bet tasks: a shorter one would let a new throw
// replace the die before it is judged.
engine::Task DiceController::NextThrowWait() {
  co_await engine::seconds(2.7);
  setShown(PlayButton_Enable_Disable, true);
}

engine::Task DiceController::HiButtonPointUpdateWait() {
  co_await engine::seconds(2.7);
  judge(Bet::Hi);
}

engine::Task DiceController::LoBottunPointUpdateWait() {
  co_await engine::seconds(2.7);
  judge(Bet::Lo);
}

// Also runs after a fourth win. Its 0.7 s is shorter than the 2.7 s a new throw needs, so the dots
// are cleared before the next round can light one.
engine::Task DiceController::HideIndicatorDotOnLosingTheRound() {
  co_await engine::seconds(0.7);
  hideIndicatorDots();
}

engine::Task DiceController::HideWinningClickyImageAfterSomeTime() {
  co_await engine::seconds(0.3);
  setShown(Winning_Clicky_Image, true);
  co_await engine::seconds(1.5);
  setShown(Winning_Clicky_Image, false);
}

// Ends nothing, despite its name: it only vibrates the device shortly after the lose popup
// appears.
engine::Task DiceController::DoActionWhenGameIsOver() {
  co_await engine::seconds(0.35);
  engine().services().device.vibrate(40);
}

}  // namespace hilo::game
