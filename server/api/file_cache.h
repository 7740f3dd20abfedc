// The served folders' files, each held once in memory and shared by every reader.
#pragma once

#include <atomic>
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace hilo::server {

// One copy of each file, whatever the number of connections writing it, kept while the file
// on disk keeps its size and modification time; a changed file is read again, the old copy
// freed with its last reader. At most `maxReaders` answers hold a file at once: a slow reader
// keeps its lease until its write ends, so past them the caller answers 503 at once.
class FileCache {
 public:
  explicit FileCache(std::size_t maxReaders) : maxReaders_(maxReaders) {}
  FileCache(const FileCache&) = delete;
  FileCache& operator=(const FileCache&) = delete;

  enum class Outcome { Ok, Missing, Busy };
  struct Read {
    Outcome outcome = Outcome::Missing;
    // The file's bytes with a reader's lease; released with the last copy of the pointer.
    std::shared_ptr<const std::string> bytes = {};
  };
  // `file` must already be known to lie inside a served folder.
  Read read(const std::filesystem::path& file);
  std::size_t readers() const { return readers_.load(std::memory_order_relaxed); }

 private:
  struct Entry {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified{};
    std::shared_ptr<const std::string> bytes;
  };

  std::size_t maxReaders_;
  std::atomic<std::size_t> readers_{0};
  std::mutex mutex_;
  std::map<std::filesystem::path, Entry> entries_;
};

}  // namespace hilo::server
