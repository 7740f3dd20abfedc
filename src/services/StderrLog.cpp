#include "services/StderrLog.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace hilo::services {

StderrLog::StderrLog()
    : logger_(std::make_shared<spdlog::logger>("hilo",
                                               std::make_shared<spdlog::sinks::stderr_sink_mt>())) {
  logger_->set_pattern("%H:%M:%S.%e %^%l%$ %v");
}

StderrLog::~StderrLog() = default;

void StderrLog::info(std::string_view line) {
  logger_->info("{}", line);
}

void StderrLog::warning(std::string_view line) {
  logger_->warn("{}", line);
}

}  // namespace hilo::services
