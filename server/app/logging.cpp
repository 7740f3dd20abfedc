/*
 * Builds the process's default spdlog logger and lets its file be opened again while the server
 * runs. Setup picks stderr or a file sink, then installs a pattern whose two custom flags write
 * the escaped event text and, after it, the current request id. The file sink is kept in a
 * function-local static, which reopening uses to reach it. Setup therefore has to come before a
 * reopen.
 */
#include "server/app/logging.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "server/app/log_file_sink.h"
#include "server/core/log_text.h"
#include "server/core/request_id.h"

namespace hilo::server {

namespace {

// " request_id=ID" on a line logged while a request is served; nothing otherwise.
class RequestIdFlag : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg&, const std::tm&,
              spdlog::memory_buf_t& dest) override {
    const std::string_view id = currentRequestId();
    if (id.empty()) return;
    constexpr std::string_view key = " request_id=";
    dest.append(key.data(), key.data() + key.size());
    dest.append(id.data(), id.data() + id.size());
  }
  // spdlog clones the formatter, custom flags included, when it hands it to loggers and sinks.
  std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<RequestIdFlag>();
  }
};

// The event's text with every control byte escaped: whatever a value carried (a driver's
// message over three lines), the event is one physical line.
class OneLineMessage : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&,
              spdlog::memory_buf_t& dest) override {
    const std::string_view text(msg.payload.data(), msg.payload.size());
    // The escaper appends, so the previous event's text has to go first; the string's capacity is
    // reused.
    line_.clear();
    appendEscapedControls(text, line_);
    dest.append(line_.data(), line_.data() + line_.size());
  }
  std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<OneLineMessage>();
  }

 private:
  std::string line_;
};

// Null while logging goes to stderr, which is how reopenLog() tells the two cases apart.
std::shared_ptr<LogFileSink>& logFile() {
  static std::shared_ptr<LogFileSink> file;
  return file;
}

}  // namespace

void setupLogging(const std::string& level, const std::string& file) {
  std::shared_ptr<spdlog::logger> logger;
  if (file.empty()) {
    logger = spdlog::stderr_logger_mt("hilo-server");
  } else {
    logFile() = std::make_shared<LogFileSink>(file);
    logger = std::make_shared<spdlog::logger>("hilo-server", logFile());
  }
  // Registers the hand-made file logger, so it must precede the formatter and level calls below,
  // which reach registered loggers only.
  spdlog::set_default_logger(logger);
  auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc);
  // Flags are added before set_pattern(), which compiles the pattern using those known by then.
  formatter->add_flag<RequestIdFlag>('*').add_flag<OneLineMessage>('~').set_pattern(
      "time=%Y-%m-%dT%H:%M:%S.%fZ level=%l %~%*");
  spdlog::set_formatter(std::move(formatter));
  // from_str() turns a name it does not know into "off", which silences the log.
  spdlog::set_level(spdlog::level::from_str(level));
}

void reopenLog() {
  if (!logFile()) {
    spdlog::info("event=log_reopened output=stderr detail=\"nothing to reopen\"");
    return;
  }
  // Success is logged to the fresh file, failure to the old one, still open.
  if (logFile()->reopen())
    spdlog::info("event=log_reopened output=file");
  else
    spdlog::error("event=log_reopen_failed detail=\"the old file is kept\"");
}

}  // namespace hilo::server
