// The persistent store in a SQLite file. Values are cached; a write that changes a value commits
// at once (durable when it returns), a write of the same value touches nothing.
#pragma once

#include <map>
#include <string>
#include <variant>

#include "platform/Store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace hilo::services {

class SqliteStore : public platform::Store {
 public:
  // Opens or creates the file; throws std::runtime_error when it cannot.
  explicit SqliteStore(const std::string& path);
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  int getInt(std::string_view key, int fallback) const override;
  float getFloat(std::string_view key, float fallback) const override;
  std::string getText(std::string_view key, std::string_view fallback) const override;
  bool has(std::string_view key) const override;
  void setInt(std::string_view key, int value) override;
  void setFloat(std::string_view key, float value) override;
  void setText(std::string_view key, std::string_view value) override;
  void remove(std::string_view key) override;

 private:
  using Value = std::variant<int, float, std::string>;
  void write(std::string_view key, Value value);
  void exec(const char* sql);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* erase_ = nullptr;
  std::map<std::string, Value, std::less<>> cache_;
};

}  // namespace hilo::services
