// How a SQLite commit reaches the disk (a setting of its own: the config reads it).
#pragma once

namespace hilo::server {

// How a commit reaches the disk.
enum class SqliteSync {
  Full,         // SQLite syncs the log inside COMMIT, holding the write lock meanwhile
  Overlapped,   // NORMAL, and the writer syncs the log itself before it answers (SqliteWriter)
  Normal,       // NORMAL alone: a commit survives a killed process but not a power cut
  Off,          // never synced: a control for the power-cut test
  AnswerFirst,  // Overlapped with callers answered before the sync: a control too
};

}  // namespace hilo::server
