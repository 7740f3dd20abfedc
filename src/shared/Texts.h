// The texts a player reads that controllers write (toasts, warnings, status lines), by key, and a
// title's own wording of them and of scene labels, loaded from a file at start.
#pragma once

#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hilo::shared {

struct TextEntry {
  std::string_view key;
  std::string_view text;  // the default; "{name}" marks a value filled in when shown
};

// Every controller text with its default, in key order.
std::span<const TextEntry> defaultTexts();

// The title's wording under `key` when it has one, else the default; an unknown key reads as
// itself, so a typo shows on screen rather than an empty line.
std::string text(std::string_view key);
// The same with every "{name}" replaced by its value.
std::string text(std::string_view key,
                 std::initializer_list<std::pair<std::string_view, std::string>> values);

// The title's wording: controller keys, and scene labels as "Scene/Object". It replaces any
// earlier wording; an empty map brings back the defaults.
void setTexts(std::map<std::string, std::string, std::less<>> wording);
// The title's wording of a scene label, or null for none.
const std::string* labelText(std::string_view scene, std::string_view object);

}  // namespace hilo::shared
