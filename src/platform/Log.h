// Diagnostics of the game: plain lines and warnings.
#pragma once

#include <string_view>

namespace hilo::platform {

class Log {
 public:
  virtual ~Log() = default;
  virtual void info(std::string_view line) = 0;
  virtual void warning(std::string_view line) = 0;
};

}  // namespace hilo::platform
