/*
 * Forwards each line to one spdlog logger whose sinks are chosen at construction: standard error
 * alone, or standard error plus a file.
 */
#include "services/StderrLog.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace hilo::services {

namespace {

constexpr const char* kPattern = "%H:%M:%S.%e %^%l%$ %v";

}  // namespace

StderrLog::StderrLog()
    : logger_(std::make_shared<spdlog::logger>("hilo",
                                               std::make_shared<spdlog::sinks::stderr_sink_mt>())) {
  logger_->set_pattern(kPattern);
}

// Delegating first sets up the plain standard error logger. If opening the file throws, logger_
// has not been replaced yet and keeps working.
StderrLog::StderrLog(const std::string& file, std::string& error) : StderrLog() {
  try {
    auto toFile = std::make_shared<spdlog::sinks::basic_file_sink_mt>(file);
    toFile->set_pattern("%Y-%m-%d %H:%M:%S.%e %l %v");
    auto toStderr = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    toStderr->set_pattern(kPattern);
    // The sink filters on top of the logger's own level: an info line reaches only the file, a
    // warning reaches both.
    toStderr->set_level(spdlog::level::warn);
    logger_ = std::make_shared<spdlog::logger>("hilo", spdlog::sinks_init_list{toStderr, toFile});
    logger_->set_level(spdlog::level::info);
    // A line that explains a failure is on disk before whatever follows it.
    logger_->flush_on(spdlog::level::info);
  } catch (const spdlog::spdlog_ex& e) {
    error = e.what();
  }
}

StderrLog::~StderrLog() = default;

void StderrLog::info(std::string_view line) {
  // The line is passed as an argument, not as the format, so braces in it are printed as they are.
  logger_->info("{}", line);
}

void StderrLog::warning(std::string_view line) {
  logger_->warn("{}", line);
}

void StderrLog::error(std::string_view line) {
  logger_->error("{}", line);
}

}  // namespace hilo::services
