// A SQLite connection with cached prepared statements.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/storage/sqlite_sync.h"
#include "server/storage/store_fault.h"

namespace hilo::server {

class SqliteConnection;

// A cached prepared statement, reset and cleared when this handle goes.
// Every failing call throws StoreFault.
class SqliteStatement {
 public:
  SqliteStatement(SqliteConnection& connection, sqlite3_stmt* stmt);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  SqliteStatement& bind(int index, std::int64_t value);
  SqliteStatement& bind(int index, std::string_view text);
  // Binds NULL for an empty text (optional unique columns).
  SqliteStatement& bindOrNull(int index, std::string_view text);
  SqliteStatement& bindReal(int index, double value);
  // True while a row is ready; false when done. SQLITE_CONSTRAINT throws SqliteConstraint.
  bool step();
  std::int64_t integer(int column) const;
  bool isNull(int column) const;
  std::string text(int column) const;

 private:
  SqliteConnection& connection_;
  sqlite3_stmt* stmt_;
};

// A unique constraint stopped an insert.
class SqliteConstraint : public StoreFault {
 public:
  SqliteConstraint() : StoreFault("constraint violated") {}
};

// One SQLite connection with its statement cache; used by one thread at a time.
class SqliteConnection {
 public:
  SqliteConnection(const std::string& path, SqliteSync sync);
  SqliteConnection(const std::string& path, bool fullSync)
      : SqliteConnection(path, fullSync ? SqliteSync::Full : SqliteSync::Normal) {}
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  void exec(const char* sql);
  // False once a transaction has ended, by COMMIT, ROLLBACK or an error that undid it.
  bool inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }
  SqliteStatement prepare(const char* sql);
  [[noreturn]] void fault(const char* what) const;
  // Runs after each commit with the frames in the write-ahead log, in place of SQLite's own
  // checkpoint after a commit.
  void onCommit(std::function<void(int frames)> hook);
  // Copies what it can of the log into the file, waiting for no reader or writer; a
  // checkpoint that cannot finish leaves the rest for the next.
  void checkpoint();

 private:
  // Found by the statement's text without copying it.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*, TextHash, std::equal_to<>> cache_;
  std::function<void(int)> commitHook_;
};

}  // namespace hilo::server
