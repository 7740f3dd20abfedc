// The static page the game's connectivity probe downloads.
#pragma once

#include <string>

namespace hilo::server {

// The connectivity probe's static HTML page, at least 100000 bytes; built once.
const std::string& probePage();

}  // namespace hilo::server
