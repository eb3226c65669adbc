#include "undo/sqlite_db.h"

#include <sqlite3.h>

#include "support/numbers.h"
#include "support/orvellion_error.h"
#include "undo/sqlite_failure.h"

namespace orv {

SQLiteDB::SQLiteDB(const std::string& path) {
  sqlite3* handle = nullptr;
  int rc =
      sqlite3_open_v2(path.c_str(), &handle,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (rc != SQLITE_OK || !handle) {
    // SQLite can return a handle even when opening fails. It holds the error text, so the detail
    // is built before the handle is closed.
    std::string detail = handle
                             ? SQLiteFailure::detail(handle, rc, sqlite3_errmsg(handle))
                             : "sqlite3_open_v2 failed (" + numbers::format(std::int64_t{rc}) + ")";
    if (handle) sqlite3_close(handle);
    throw OrvellionError::journalUnavailable(detail);
  }
  handle_ = handle;
  try {
    sqlite3_busy_timeout(handle_, 5000);
    exec("PRAGMA journal_mode=DELETE;");
    exec("PRAGMA synchronous=FULL;");
    exec("PRAGMA foreign_keys=ON;");
  } catch (...) {
    // The destructor does not run when a constructor throws, so the connection is closed here.
    sqlite3_close(handle_);
    handle_ = nullptr;
    throw;
  }
}

SQLiteDB::~SQLiteDB() {
  close();
}

void SQLiteDB::close() {
  // With statements still open, sqlite3_close_v2 puts off the real closing until the last is
  // finalised, so a Statement may outlive this object.
  if (handle_) sqlite3_close_v2(handle_);
  handle_ = nullptr;
}

void SQLiteDB::exec(const std::string& sql) {
  if (!handle_) throw OrvellionError::journalUnavailable("no connection [" + sql + "]");
  char* message = nullptr;
  int rc = sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    std::string detail = message ? std::string(message) : std::string("exec failed");
    sqlite3_free(message);
    throw OrvellionError::journalUnavailable(
        SQLiteFailure::detail(handle_, rc, detail + " [" + sql + "]"));
  }
}

Statement SQLiteDB::prepare(const std::string& sql) {
  if (!handle_) throw OrvellionError::journalUnavailable("prepare [" + sql + "]: no connection");
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(handle_, sql.c_str(), -1, &stmt, nullptr);
  // Blank or comment-only SQL gives SQLITE_OK but no statement, and so goes on to the throw.
  if (rc == SQLITE_OK && stmt) return Statement(stmt);
  if (stmt) sqlite3_finalize(stmt);
  std::string message = handle_ ? std::string(sqlite3_errmsg(handle_)) : "no connection";
  throw OrvellionError::journalUnavailable("prepare [" + sql + "]: " + message);
}

std::int64_t SQLiteDB::changes() const {
  return handle_ ? sqlite3_changes64(handle_) : 0;
}

std::int64_t SQLiteDB::lastInsertRowId() const {
  return handle_ ? sqlite3_last_insert_rowid(handle_) : 0;
}

}  // namespace orv
