// Builders of the game scene's feature pages that live in files of their own.
#pragma once

#include "engine/Scene.h"

namespace hilo::game {
class BonusPageScript;
class ClickyGameScript;
class DiceController;
class InstantHelpScript;
}  // namespace hilo::game

namespace hilo::scenes {

// The indicator comes before the round's pages, so that the win banner is drawn over it.
void buildBonusIndicator(engine::Scene& s, engine::GameObject* canvas,
                         game::BonusPageScript& bonus);
void buildBonusPage(engine::Scene& s, engine::GameObject* canvas, game::BonusPageScript& bonus);
// Also binds the dice controller's clicky button and hosts its second clicky-point text.
void buildClickyPage(engine::Scene& s, engine::GameObject* canvas, game::ClickyGameScript& clicky,
                     game::DiceController& dc);
// The scene's own pages and its navigation, with the rating prompts' configured values; built
// last, so that the exit page lies over every other page.
void buildGameScenePages(engine::Scene& s, engine::GameObject* canvas, game::DiceController& dc,
                         game::InstantHelpScript& help);

}  // namespace hilo::scenes
