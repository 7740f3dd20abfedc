/*
 * Wraps a SQLite connection and its prepared statements, turning failed calls into exceptions. The
 * connection owns the compiled statements in a cache keyed by SQL text; prepare() lends one out as
 * a SqliteStatement, which is bound, stepped and read, then reset on destruction for the next use.
 * A statement must therefore not outlive its connection, and two live ones with the same SQL would
 * share a single cursor and bindings.
 */
#include "server/storage/sqlite_connection.h"

#include "server/storage/store_fault.h"

namespace hilo::server {

SqliteStatement::SqliteStatement(SqliteConnection& connection, sqlite3_stmt* stmt)
    : connection_(connection), stmt_(stmt) {}

SqliteStatement::~SqliteStatement() {
  // Reset ends the read that an unfinished statement holds open; it leaves bindings in place, so
  // those are cleared separately and no old value reaches the next user.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) connection_.fault("bind");
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text at once, so the view need not last until step().
  if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                        SQLITE_TRANSIENT) != SQLITE_OK)
    connection_.fault("bind");
  return *this;
}

SqliteStatement& SqliteStatement::bindOrNull(int index, std::string_view text) {
  if (!text.empty()) return bind(index, text);
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) connection_.fault("bind");
  return *this;
}

SqliteStatement& SqliteStatement::bindReal(int index, double value) {
  if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) connection_.fault("bind");
  return *this;
}

bool SqliteStatement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The low byte is the primary code, so extended codes match too: a unique violation, 2067, masks
  // to 19, SQLITE_CONSTRAINT.
  if ((rc & 0xFF) == SQLITE_CONSTRAINT) throw SqliteConstraint{};
  connection_.fault("step");
}

std::int64_t SqliteStatement::integer(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

bool SqliteStatement::isNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::string SqliteStatement::text(int column) const {
  const auto* p = sqlite3_column_text(stmt_, column);
  if (p == nullptr) return {};
  // The length is asked for after the text, since fetching the text may convert the value; using
  // it keeps embedded zero bytes.
  return std::string(reinterpret_cast<const char*>(p),
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

namespace {

const char* synchronousPragma(SqliteSync sync) {
  if (sync == SqliteSync::Full) return "PRAGMA synchronous=FULL";
  if (sync == SqliteSync::Off) return "PRAGMA synchronous=OFF";
  return "PRAGMA synchronous=NORMAL";
}

}  // namespace

SqliteConnection::SqliteConnection(const std::string& path, SqliteSync sync) {
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    // A failed open usually still yields a handle, which must be closed. The message is copied
    // first because it belongs to that handle, and the destructor does not run when a constructor
    // throws.
    sqlite3_close(db_);
    db_ = nullptr;
    throw StoreFault("cannot open " + path + ": " + message);
  }
  // Other processes (the admin CLI) may hold the write lock briefly.
  sqlite3_busy_timeout(db_, 10000);
  exec("PRAGMA journal_mode=WAL");
  exec(synchronousPragma(sync));
}

SqliteConnection::~SqliteConnection() {
  // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
  // ones.
  for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
  sqlite3_close(db_);
}

void SqliteConnection::exec(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "unknown";
    sqlite3_free(message);
    throw StoreFault(std::string("exec failed: ") + text);
  }
}

SqliteStatement SqliteConnection::prepare(const char* sql) {
  auto it = cache_.find(std::string_view(sql));
  if (it == cache_.end()) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
      fault("prepare");
    it = cache_.emplace(sql, stmt).first;
  }
  return SqliteStatement(*this, it->second);
}

void SqliteConnection::onCommit(std::function<void(int frames)> hook) {
  commitHook_ = std::move(hook);
  // Installing this hook replaces SQLite's automatic checkpoint, so from here on the log is copied
  // back only when checkpoint() is called.
  sqlite3_wal_hook(
      db_,
      [](void* self, sqlite3*, const char*, int frames) {
        // An exception must not unwind through SQLite's C frames.
        try {
          static_cast<SqliteConnection*>(self)->commitHook_(frames);
        } catch (...) {
          // The commit stands; a checkpoint missed now is made up by the next.
        }
        return SQLITE_OK;
      },
      this);
}

void SqliteConnection::checkpoint() {
  // Passive mode copies what it can without waiting for readers or writers, so some frames may
  // stay in the log for a later call.
  sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

void SqliteConnection::fault(const char* what) const {
  throw StoreFault(std::string("sqlite ") + what + ": " + sqlite3_errmsg(db_));
}

}  // namespace hilo::server
