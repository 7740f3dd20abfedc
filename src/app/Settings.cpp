#include "app/Settings.h"

#include <fstream>
#include <nlohmann/json.hpp>

namespace hilo::app {

bool Settings::load(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read settings file " + path;
    return false;
  }
  const auto json = nlohmann::json::parse(in, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    error = path + ": not a JSON object";
    return false;
  }
  entries.clear();
  for (const auto& [key, value] : json.items()) {
    const auto dot = key.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == key.size()) {
      error = path + ": \"" + key + "\" is not of the form Controller.field";
      return false;
    }
    if (!value.is_string() && !value.is_number() && !value.is_boolean()) {
      error = path + ": \"" + key + "\" needs a string, number or boolean";
      return false;
    }
    entries.push_back({key.substr(0, dot), key.substr(dot + 1),
                       value.is_string() ? value.get<std::string>() : value.dump()});
  }
  return true;
}

std::vector<std::string> Settings::apply(const std::vector<engine::Behaviour*>& behaviours) const {
  std::vector<std::string> errors;
  for (const auto& e : entries)
    if (auto error = engine::applyConfiguredValue(e, behaviours))
      errors.push_back("settings: " + *error);
  return errors;
}

}  // namespace hilo::app
