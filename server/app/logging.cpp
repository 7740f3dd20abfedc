/*
 * Sets up the process-wide spdlog logger, whose pattern ends in a custom flag that adds the
 * current request's id. setupLogging is meant to run once, before anything is logged: spdlog
 * throws if the same logger name is registered twice.
 */
#include "server/app/logging.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "server/core/request_id.h"

namespace hilo::server {

namespace {

// " request_id=ID" on a line logged while a request is served; nothing otherwise.
class RequestIdFlag : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg&, const std::tm&,
              spdlog::memory_buf_t& dest) override {
    // Looked up while the line is formatted, which this synchronous logger does on the calling
    // thread.
    const std::string_view id = currentRequestId();
    if (id.empty()) return;
    constexpr std::string_view key = " request_id=";
    dest.append(key.data(), key.data() + key.size());
    dest.append(id.data(), id.data() + id.size());
  }
  std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<RequestIdFlag>();
  }
};

}  // namespace

void setupLogging(const std::string& level) {
  auto logger = spdlog::stderr_logger_mt("hilo-server");
  spdlog::set_default_logger(logger);
  auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc);
  // The flag has to be added before set_pattern, which compiles the pattern and looks up custom
  // flags as it goes. No space precedes %* because the flag writes its own.
  formatter->add_flag<RequestIdFlag>('*').set_pattern("time=%Y-%m-%dT%H:%M:%S.%fZ level=%l %v%*");
  spdlog::set_formatter(std::move(formatter));
  spdlog::set_level(spdlog::level::from_str(level));
}

}  // namespace hilo::server
