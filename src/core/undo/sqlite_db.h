#pragma once

#include <cstdint>
#include <string>

#include "undo/sqlite_statement.h"

struct sqlite3;

namespace orv {

// One SQLite connection, opened read-write (created when missing), in
// serialised mode, with a 5-second busy time-out, rollback journal mode
// DELETE, synchronous FULL and foreign keys on. Every failure is raised as
// OrvellionError::journalUnavailable saying which call failed and how.
class SQLiteDB {
 public:
  // SQLite's marker that makes it copy bound texts and blobs at once.
  static inline void (*const transient)(void*) = reinterpret_cast<void (*)(void*)>(-1);

  explicit SQLiteDB(const std::string& path);
  ~SQLiteDB();
  SQLiteDB(const SQLiteDB&) = delete;
  SQLiteDB& operator=(const SQLiteDB&) = delete;

  // Runs a script of one or more statements.
  void exec(const std::string& sql);
  // Prepares one statement.
  Statement prepare(const std::string& sql);

  // Rows changed by the last statement that changed data.
  std::int64_t changes() const;
  std::int64_t lastInsertRowId() const;

  sqlite3* handle() const { return handle_; }
  // Closes the connection; every later call fails as journalUnavailable.
  void close();

 private:
  sqlite3* handle_ = nullptr;
};

}  // namespace orv
