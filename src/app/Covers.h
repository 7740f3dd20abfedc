// The pages of a scene as a player opens them, for tests that press every button where it is
// drawn (the window's and the browser's): a cover is what hides the scene under it while open.
#pragma once

#include <string>
#include <vector>

#include "engine/Engine.h"

namespace hilo::app {

// A page, a dialog or a guard with a size; a button's own face is none.
bool isCover(const engine::GameObject& o);
// The nearest cover that holds o, null when none does.
const engine::GameObject* coverOf(const engine::GameObject& o);
// Loads `scene` afresh and opens one cover (empty: none): its own chain of covers on, every
// other cover off, every button live with its face shown, as once the player may press it.
// Answers the names of the scene's covers.
std::vector<std::string> openCover(engine::Engine& engine, const std::string& scene,
                                   const std::string& cover);

}  // namespace hilo::app
