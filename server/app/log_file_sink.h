// A log file that can be opened again under its name, so that logrotate (or an operator) can
// move it away and send SIGHUP, and the server goes on in a fresh file.
#pragma once

#include <spdlog/sinks/base_sink.h>

#include <cstdio>
#include <mutex>
#include <string>

namespace hilo::server {

class LogFileSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // Appends to `path`; throws spdlog::spdlog_ex when it cannot be opened.
  explicit LogFileSink(std::string path);
  ~LogFileSink() override;
  LogFileSink(const LogFileSink&) = delete;
  LogFileSink& operator=(const LogFileSink&) = delete;

  // Closes the file and opens `path` again; false (the old file kept) when that fails.
  bool reopen();

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override;
  void flush_() override;

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
};

}  // namespace hilo::server
