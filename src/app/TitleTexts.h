// The title's wording of what a player reads, from a JSON file of key -> text: the controllers'
// texts (shared/Texts.h) and the scene labels ("Scene/Object").
#pragma once

#include <string>

#include "engine/Engine.h"
#include "platform/Log.h"

namespace hilo::app {

// Reads `path` into the text table. A file that cannot be read or is not a JSON object is an
// error and leaves the defaults; a key nothing knows and a value that is not a text are
// warnings; a key the file lacks keeps its default.
void loadTitleTexts(engine::Engine& engine, const std::string& path, platform::Log& log);

// Every key with its default, as a JSON object: the file to start a translation from.
std::string textsTemplate(engine::Engine& engine);

}  // namespace hilo::app
