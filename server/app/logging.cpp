#include "server/app/logging.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace hilo::server {

void setupLogging(const std::string& level) {
  auto logger = spdlog::stderr_logger_mt("hilo-server");
  spdlog::set_default_logger(logger);
  spdlog::set_pattern("time=%Y-%m-%dT%H:%M:%S.%fZ level=%l %v", spdlog::pattern_time_type::utc);
  spdlog::set_level(spdlog::level::from_str(level));
}

}  // namespace hilo::server
