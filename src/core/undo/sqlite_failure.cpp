#include "undo/sqlite_failure.h"

#include <sqlite3.h>

#include <cerrno>

#include "support/path_parts.h"

namespace orv::SQLiteFailure {

bool isDiskFull(sqlite3* db, int code) {
  const int primary = code & 0xff;
  if (primary == SQLITE_FULL) return true;
  if (primary != SQLITE_IOERR || db == nullptr) return false;
  const int error = sqlite3_system_errno(db);
  return error == ENOSPC || error == EDQUOT;
}

std::string detail(sqlite3* db, int code, std::string otherwise) {
  if (!isDiskFull(db, code)) return otherwise;
  const char* file = sqlite3_db_filename(db, "main");
  // A database kept in memory or in a temporary file has no folder to name.
  if (file == nullptr || *file == '\0') return otherwise;
  return "the disk that holds it (" + PathParts::parentFolder(file) +
         ") is full.  Free up some space on that disk.";
}

}  // namespace orv::SQLiteFailure
