// The partner stand-in pages hilo-server serves for local play.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hilo::server {

// Stand-ins for the partners of the game's offers, for local play: "/partners/offer" (the
// affiliate offer's page) and "/partners/apps/PACKAGE" (a partner app's promotion page). Empty
// for any other path, and for a package id that is not letters, digits, '.', '_' and '-'.
std::optional<std::string> partnerPage(std::string_view path);

}  // namespace hilo::server
