// The static page the game's connectivity probe downloads.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace hilo::server {

// The connectivity probe's static HTML page, at least 100000 bytes; built once.
const std::string& probePage();

// The page for one more reader, shared with every other and counted until released; null
// when `maxReaders` hold it already (a slow reader holds it until its write ends).
std::shared_ptr<const std::string> probePageReader(std::size_t maxReaders);

}  // namespace hilo::server
