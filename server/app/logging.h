// hilo-server's log lines.
#pragma once

#include <string>

namespace hilo::server {

// key=value lines on stderr with UTC timestamps. Callers never pass passwords,
// tokens or request bodies.
void setupLogging(const std::string& level);

}  // namespace hilo::server
