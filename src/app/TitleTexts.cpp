/*
 * Passes a wording file's texts to the scenes, logging what was wrong with it, and writes out the
 * default wording in the same key and text form.
 */
#include "app/TitleTexts.h"

#include <nlohmann/json.hpp>

#include "scenes/SceneTexts.h"
#include "services/TextsFile.h"
#include "shared/Texts.h"

namespace hilo::app {

void loadTitleTexts(engine::Engine& engine, const std::string& path, platform::Log& log) {
  auto file = services::readTextsFile(path);
  if (!file.error.empty()) {
    log.error(file.error);
    return;
  }
  for (const auto& w : file.warnings) log.warning(w);
  // Counted before the texts are moved away, so it includes keys reported as unknown.
  const std::size_t count = file.texts.size();
  for (const auto& key : scenes::setTitleTexts(engine, std::move(file.texts)))
    log.warning("texts: no text or label has the key \"" + key + "\"");
  log.info("texts: " + std::to_string(count) + " from " + path);
}

std::string textsTemplate(engine::Engine& engine) {
  auto json = nlohmann::ordered_json::object();
  for (const auto& e : shared::defaultTexts()) json[std::string(e.key)] = std::string(e.text);
  // The ordered object keeps insertion order: controller texts first, then scene labels.
  for (const auto& [key, text] : scenes::sceneTexts(engine)) json[key] = text;
  return json.dump(2) + "\n";
}

}  // namespace hilo::app
