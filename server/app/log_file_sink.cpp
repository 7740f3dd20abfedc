#include "server/app/log_file_sink.h"

namespace hilo::server {

LogFileSink::LogFileSink(std::string path) : path_(std::move(path)) {
  file_ = std::fopen(path_.c_str(), "a");
  if (file_ == nullptr) throw spdlog::spdlog_ex("cannot open the log file " + path_, errno);
}

LogFileSink::~LogFileSink() {
  if (file_ != nullptr) std::fclose(file_);
}

bool LogFileSink::reopen() {
  std::lock_guard lock(mutex_);
  std::FILE* fresh = std::fopen(path_.c_str(), "a");
  if (fresh == nullptr) return false;
  std::fclose(file_);
  file_ = fresh;
  return true;
}

void LogFileSink::sink_it_(const spdlog::details::log_msg& msg) {
  spdlog::memory_buf_t line;
  formatter_->format(msg, line);
  std::fwrite(line.data(), 1, line.size(), file_);
  // One event at a time reaches the file whole, and a crash loses none already logged.
  std::fflush(file_);
}

void LogFileSink::flush_() {
  std::fflush(file_);
}

}  // namespace hilo::server
