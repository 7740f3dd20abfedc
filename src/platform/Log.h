// Diagnostics of the game: plain lines, warnings and errors.
#pragma once

#include <string_view>

namespace hilo::platform {

class Log {
 public:
  virtual ~Log() = default;
  virtual void info(std::string_view line) = 0;
  virtual void warning(std::string_view line) = 0;
  // A programming error or a failure the player may notice.
  virtual void error(std::string_view line) { warning(line); }
};

}  // namespace hilo::platform
