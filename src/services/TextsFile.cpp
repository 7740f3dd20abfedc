/*
 * Reads a JSON file of texts, telling errors that reject the whole file from warnings about single
 * entries. For example, {"play": "Go", "max": 5} gives one text, one warning and no error.
 */
#include "services/TextsFile.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace hilo::services {

TextsFile readTextsFile(const std::string& path) {
  TextsFile out;
  std::ifstream in(path);
  if (!in) {
    out.error = "texts: cannot read " + path + "; the default texts are used";
    return out;
  }
  std::stringstream body;
  body << in.rdbuf();
  nlohmann::json json;
  try {
    // An empty file also fails to parse and ends up in the handler below.
    json = nlohmann::json::parse(body.str());
  } catch (const nlohmann::json::parse_error& e) {
    // The library's message names the line and column.
    out.error = "texts: " + path + " is not JSON (" + e.what() + "); the default texts are used";
    return out;
  }
  if (!json.is_object()) {
    out.error =
        "texts: " + path + " must be a JSON object of key -> text; the default texts are used";
    return out;
  }
  for (const auto& [key, value] : json.items()) {
    // A bad entry is left out on its own, so the other texts still apply.
    if (value.is_string())
      out.texts[key] = value.get<std::string>();
    else
      out.warnings.push_back("texts: \"" + key + "\" is not a text; its default is used");
  }
  return out;
}

}  // namespace hilo::services
