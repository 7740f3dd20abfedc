// Scene labels in the text table: a title's wording of a label replaces the scene content's as
// the scene is built, keyed "Scene/Object".
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"

namespace hilo::scenes {

// Sets the title's wording on every object of `scene` that has one.
void applySceneTexts(engine::Scene& scene);

// Every label of every registered scene as ("Scene/Object", its text), from the scenes
// themselves, so a new label is listed without touching a table.
std::vector<std::pair<std::string, std::string>> sceneTexts(engine::Engine& engine);

// Makes `wording` the title's wording of controller texts and scene labels; returns its keys
// that name neither (kept, though nothing reads them), for the host to warn about.
std::vector<std::string> setTitleTexts(engine::Engine& engine,
                                       std::map<std::string, std::string, std::less<>> wording);

}  // namespace hilo::scenes
