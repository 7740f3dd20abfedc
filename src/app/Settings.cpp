/*
 * Loads the settings file into controller entries and a list of installed packages, hands the
 * entries to the engine's controllers, and keeps the package list current for repeated reads.
 * Loading stops at the first malformed key or value, while applying carries on past errors and
 * collects them.
 */
#include "app/Settings.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace hilo::app {

bool Settings::load(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read settings file " + path;
    return false;
  }
  // With exceptions turned off, bad JSON comes back as a discarded value, tested next.
  const auto json = nlohmann::json::parse(in, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    error = path + ": not a JSON object";
    return false;
  }
  // Cleared only once the file has parsed; a failure further down leaves the lists partly filled.
  entries.clear();
  installed.clear();
  for (const auto& [key, value] : json.items()) {
    if (key == "installed") {
      if (!value.is_array()) {
        error = path + ": \"installed\" needs an array of package ids";
        return false;
      }
      for (const auto& id : value) {
        if (!id.is_string() || id.get<std::string>().empty()) {
          error = path + ": \"installed\" needs an array of package ids";
          return false;
        }
        installed.push_back(id.get<std::string>());
      }
      continue;
    }
    // The first dot splits the key, so "A.b.c" is field "b.c" of controller "A".
    const auto dot = key.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == key.size()) {
      error = path + ": \"" + key + "\" is not of the form Controller.field";
      return false;
    }
    if (!value.is_string() && !value.is_number() && !value.is_boolean()) {
      error = path + ": \"" + key + "\" needs a string, number or boolean";
      return false;
    }
    // dump() would put quotes around a string, so strings are taken as they are.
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

const std::vector<std::string>& InstalledApps::read() {
  std::error_code ec;
  const auto time = std::filesystem::last_write_time(path_, ec);
  // A file that is missing for the moment keeps the last list.
  if (ec) return list_;
  const auto size = std::filesystem::file_size(path_, ec);
  if (ec) return list_;
  // Time and size: a coarse file clock may give two quick edits the same time.
  const auto stamp = std::make_pair(static_cast<long long>(time.time_since_epoch().count()),
                                    static_cast<long long>(size));
  if (stamp == stamp_) return list_;
  Settings settings;
  std::string error;
  // Loads into a local object, so a half-read file never reaches list_.
  if (!settings.load(path_, error)) return list_;
  // Stored only after a good load, so a file caught half written is tried again on the next call.
  stamp_ = stamp;
  list_ = std::move(settings.installed);
  return list_;
}

}  // namespace hilo::app
