// hilo-server's log lines.
#pragma once

#include <string>

namespace hilo::server {

// key=value lines with UTC timestamps, on stderr or appended to `file`. Callers never pass
// passwords, tokens or request bodies.
void setupLogging(const std::string& level, const std::string& file = "");
// Opens the log file again under its name (after log rotation moved it) and logs that it did.
void reopenLog();

}  // namespace hilo::server
