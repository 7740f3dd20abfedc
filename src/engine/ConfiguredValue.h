// A configured value named `Controller.field`, as the settings file and scenarios give one, and
// its application to the controllers of a scene as it loads.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace hilo::engine {

class Behaviour;

struct ConfiguredValue {
  std::string controller;
  std::string field;
  std::string value;  // as text: numbers and booleans as written, texts as their characters
};

// Sets the value on every behaviour of that controller. The first that lacks the field or cannot
// hold the value stops it with a message naming the field ("C has no field F", "C.F cannot hold
// \"V\""): instances of one controller share their fields, so the rest would only say the same.
std::optional<std::string> applyConfiguredValue(const ConfiguredValue& v,
                                                const std::vector<Behaviour*>& behaviours);

}  // namespace hilo::engine
