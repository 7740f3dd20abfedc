/*
 * Keeps a key-value table in SQLite behind an in-memory copy. The constructor loads every row into
 * the cache, and from then on reads are answered from the cache alone. A write or removal first
 * compares with the cache, then runs a prepared statement, and updates the cache only once the
 * database has accepted the change. So a change made to the file by another process is not seen
 * until the store is opened again.
 */
#include "services/SqliteStore.h"

#include <sqlite3.h>

#include <stdexcept>

namespace hilo::services {

namespace {
// Kinds as stored: the column `kind` keeps ints, floats and texts apart.
constexpr int kInt = 0, kFloat = 1, kText = 2;
}  // namespace

SqliteStore::SqliteStore(const std::string& path) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails; it carries the error text and
    // still has to be closed, so the message is copied first.
    std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open the store " + path + ": " + msg);
  }
  sqlite3_busy_timeout(db_, 2000);
  exec("PRAGMA journal_mode=WAL");
  // FULL: a commit is on disk when it returns, power loss included.
  exec("PRAGMA synchronous=FULL");
  // The value column has no declared type, so SQLite stores integers, reals and texts as they are
  // bound, without converting them.
  exec(
      "CREATE TABLE IF NOT EXISTS store (key TEXT PRIMARY KEY, kind INTEGER NOT NULL, "
      "value NOT NULL) WITHOUT ROWID");
  sqlite3_prepare_v2(db_,
                     "INSERT INTO store(key, kind, value) VALUES(?1, ?2, ?3) "
                     "ON CONFLICT(key) DO UPDATE SET kind = ?2, value = ?3",
                     -1, &upsert_, nullptr);
  sqlite3_prepare_v2(db_, "DELETE FROM store WHERE key = ?1", -1, &erase_, nullptr);
  sqlite3_stmt* all = nullptr;
  sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM store", -1, &all, nullptr);
  while (sqlite3_step(all) == SQLITE_ROW) {
    std::string key(reinterpret_cast<const char*>(sqlite3_column_text(all, 0)));
    switch (sqlite3_column_int(all, 1)) {
      case kInt:
        cache_[key] = sqlite3_column_int(all, 2);
        break;
      case kFloat:
        // A float widened to double and narrowed again is unchanged, so a reloaded value still
        // equals the one that was saved and saving it again writes nothing.
        cache_[key] = static_cast<float>(sqlite3_column_double(all, 2));
        break;
      default: {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(all, 2));
        cache_[key] = std::string(t ? t : "");
      }
    }
  }
  sqlite3_finalize(all);
}

SqliteStore::~SqliteStore() {
  // Statements are finalized before the close, because sqlite3_close refuses to close a connection
  // that still has some.
  sqlite3_finalize(upsert_);
  sqlite3_finalize(erase_);
  sqlite3_close(db_);
}

void SqliteStore::exec(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    // The message belongs to SQLite, so it is copied before it is freed and before the throw.
    std::string msg = err ? err : "unknown error";
    sqlite3_free(err);
    throw std::runtime_error(std::string("store: ") + msg);
  }
}

// The stored kind must match: a key last written as a float or a text gives the fallback here,
// though has() reports it. Nothing is converted between kinds.
int SqliteStore::getInt(std::string_view key, int fallback) const {
  auto it = cache_.find(key);
  return it != cache_.end() && std::holds_alternative<int>(it->second) ? std::get<int>(it->second)
                                                                       : fallback;
}

float SqliteStore::getFloat(std::string_view key, float fallback) const {
  auto it = cache_.find(key);
  return it != cache_.end() && std::holds_alternative<float>(it->second)
             ? std::get<float>(it->second)
             : fallback;
}

std::string SqliteStore::getText(std::string_view key, std::string_view fallback) const {
  auto it = cache_.find(key);
  return it != cache_.end() && std::holds_alternative<std::string>(it->second)
             ? std::get<std::string>(it->second)
             : std::string(fallback);
}

bool SqliteStore::has(std::string_view key) const {
  return cache_.find(key) != cache_.end();
}

void SqliteStore::setInt(std::string_view key, int value) {
  write(key, value);
}
void SqliteStore::setFloat(std::string_view key, float value) {
  write(key, value);
}
void SqliteStore::setText(std::string_view key, std::string_view value) {
  write(key, std::string(value));
}

void SqliteStore::write(std::string_view key, Value value) {
  auto it = cache_.find(key);
  // The comparison covers the kind as well as the value, so replacing the int 1 with the float 1.0
  // is a change and gets written.
  if (it != cache_.end() && it->second == value) return;  // the game saves every frame
  // A statement that has been stepped must be reset before it takes new bindings.
  sqlite3_reset(upsert_);
  // The view need not end in a zero byte, so its length is passed; SQLITE_TRANSIENT makes SQLite
  // take its own copy.
  sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (auto* i = std::get_if<int>(&value)) {
    sqlite3_bind_int(upsert_, 2, kInt);
    sqlite3_bind_int(upsert_, 3, *i);
  } else if (auto* f = std::get_if<float>(&value)) {
    sqlite3_bind_int(upsert_, 2, kFloat);
    sqlite3_bind_double(upsert_, 3, *f);
  } else {
    const auto& t = std::get<std::string>(value);
    sqlite3_bind_int(upsert_, 2, kText);
    sqlite3_bind_text(upsert_, 3, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
  }
  if (sqlite3_step(upsert_) != SQLITE_DONE)
    throw std::runtime_error(std::string("store: cannot write: ") + sqlite3_errmsg(db_));
  // Reached only after the row was written, so after a failed write the cache still shows the old
  // value and a retry is not skipped as unchanged.
  cache_[std::string(key)] = std::move(value);
}

void SqliteStore::remove(std::string_view key) {
  auto it = cache_.find(key);
  if (it == cache_.end()) return;
  sqlite3_reset(erase_);
  sqlite3_bind_text(erase_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(erase_) != SQLITE_DONE)
    throw std::runtime_error(std::string("store: cannot delete: ") + sqlite3_errmsg(db_));
  cache_.erase(it);
}

}  // namespace hilo::services
