// The settings file: {"Controller.field": value, ...}, applied to the controllers of every scene
// as it loads, over the values the scene content configured.
#pragma once

#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/ConfiguredValue.h"

namespace hilo::app {

// Strings as their characters, numbers and booleans as their JSON text.
using Setting = engine::ConfiguredValue;

struct Settings {
  std::vector<Setting> entries;

  // Reads the file; on failure returns false and says why in `error`.
  bool load(const std::string& path, std::string& error);
  // Sets every entry whose controller is among `behaviours`; one message per entry that names a
  // field the controller lacks or holds a value the field cannot take (the other entries are
  // still set).
  std::vector<std::string> apply(const std::vector<engine::Behaviour*>& behaviours) const;
};

}  // namespace hilo::app
