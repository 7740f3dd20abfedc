// The game's diagnostics through spdlog: warnings and errors on standard error and, when a file
// is given, every line in that file as well.
#pragma once

#include <memory>
#include <string>

#include "platform/Log.h"

namespace spdlog {
class logger;
}

namespace hilo::services {

class StderrLog : public platform::Log {
 public:
  // Every line on standard error.
  StderrLog();
  // Warnings and errors on standard error, every line appended to `file`; `error` says why the
  // file cannot be opened (then standard error gets every line).
  StderrLog(const std::string& file, std::string& error);
  ~StderrLog() override;
  void info(std::string_view line) override;
  void warning(std::string_view line) override;
  void error(std::string_view line) override;

 private:
  std::shared_ptr<spdlog::logger> logger_;
};

}  // namespace hilo::services
