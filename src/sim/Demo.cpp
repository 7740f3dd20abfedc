/*
 * Plays a number of dice rounds in a headless app and prints each one, with the app's events
 * indented between them. Each round notes the face, presses a bet button, lets simulated time pass
 * and then reads the controller's totals. The result is 1 if the scene cannot be started, and
 * otherwise 0, whether rounds were won or lost.
 */
#include "sim/Demo.h"

#include <ostream>

#include "game/DiceController.h"
#include "sim/SimApp.h"

namespace hilo::sim {

int runDemo(std::uint64_t seed, int rounds, std::ostream& out) {
  SimApp app;
  app.seed = seed;
  // Set before the app is started, so that the events of the start are printed too.
  app.events.trace = [&](const Event& e) {
    // Drop sounds and ad calls would drown the rounds.
    if (e.kind == "ad" || (e.kind == "sound" && e.text.rfind("dice_Drop", 0) == 0)) return;
    out << "    " << e.kind << ": " << e.text << "\n";
  };
  // The heading first, so that the start's own trace follows it in the order it happened.
  out << "HiLo headless session, seed " << seed << "\n";
  if (auto why = app.startLoggedIn("GameScene"); !why.empty()) {
    out << "cannot start the game scene: " << why << "\n";
    return 1;
  }
  app.wait(2.8);
  auto* dc = app.scene()->findObjectOfType<game::DiceController>();
  out << "opening throw shows " << dc->previousDiceDotCount << "\n";
  for (int i = 1; i <= rounds; ++i) {
    // Read before the bet, since the wait below brings a new throw. A face of 3 leads to a Hi bet
    // and a face of 4 to a Lo bet.
    const int previous = dc->previousDiceDotCount;
    // Bet the likelier way, as a sensible player would.
    const bool hi = previous <= 3;
    out << "round " << i << ": face " << previous << ", betting " << (hi ? "Hi" : "Lo") << "\n";
    if (hi)
      dc->HiButton();
    else
      dc->LoButton();
    // A round counts as won if the total rises during the wait, so the old total must be taken
    // before it.
    const int wonBefore = dc->totalWinCount;
    app.wait(2.8);
    out << "  the die shows " << dc->DiceDotCount << ": "
        << (dc->totalWinCount > wonBefore ? "won" : "lost") << " -> " << dc->totalWinCount
        << " won, " << dc->totalLoseCount << " lost, " << dc->totalPlayedCount << " played; coins "
        << (dc->coinCountText ? dc->coinCountText->text : "?") << ", hearts "
        << (dc->staminaCountText ? dc->staminaCountText->text : "?") << "\n";
  }
  out << "summary: " << dc->totalPlayedCount << " rounds played, " << dc->totalWinCount << " won, "
      << dc->totalLoseCount << " lost; coins "
      << (dc->coinCountText ? dc->coinCountText->text : "?") << ", hearts "
      << (dc->staminaCountText ? dc->staminaCountText->text : "?") << "\n";
  return 0;
}

}  // namespace hilo::sim
