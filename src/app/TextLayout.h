// Line breaking for drawn text.
#pragma once

#include <imgui.h>

#include <string>
#include <string_view>
#include <vector>

namespace hilo::app {

// Words greedily into lines no wider than `width`; a line break in the text starts a new line,
// and an empty line stays as an empty line.
std::vector<std::string> wrap(ImFont* font, float size, std::string_view text, float width);

}  // namespace hilo::app
