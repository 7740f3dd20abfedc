// The settings file: {"Controller.field": value, ...}, applied to the controllers of every scene
// as it loads, over the values the scene content configured; and "installed": [package ids], the
// apps the desktop device reports besides those of --installed.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/ConfiguredValue.h"

namespace hilo::app {

// Strings as their characters, numbers and booleans as their JSON text.
using Setting = engine::ConfiguredValue;

struct Settings {
  std::vector<Setting> entries;
  std::vector<std::string> installed;

  // Reads the file; on failure returns false and says why in `error`.
  bool load(const std::string& path, std::string& error);
  // Sets every entry whose controller is among `behaviours`; one message per entry that names a
  // field the controller lacks or holds a value the field cannot take (the other entries are
  // still set).
  std::vector<std::string> apply(const std::vector<engine::Behaviour*>& behaviours) const;
};

// The file's "installed" list, read again only when the file changed since the last call, so
// that an app installed while the game is away is counted on return. A file that no longer
// reads keeps the last list.
class InstalledApps {
 public:
  explicit InstalledApps(std::string path) : path_(std::move(path)) {}
  const std::vector<std::string>& read();

 private:
  std::string path_;
  std::pair<long long, long long> stamp_{-1, -1};  // the file's time and size at the last read
  std::vector<std::string> list_;
};

}  // namespace hilo::app
