// The game's diagnostics on standard error, through spdlog.
#pragma once

#include <memory>

#include "platform/Log.h"

namespace spdlog {
class logger;
}

namespace hilo::services {

class StderrLog : public platform::Log {
 public:
  StderrLog();
  ~StderrLog() override;
  void info(std::string_view line) override;
  void warning(std::string_view line) override;

 private:
  std::shared_ptr<spdlog::logger> logger_;
};

}  // namespace hilo::services
