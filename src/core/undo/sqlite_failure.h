#pragma once

#include <string>

struct sqlite3;

// What a failed SQLite call tells the user. A disk that has no room left is
// told in words that name the folder holding the database; every other
// failure keeps the technical detail it was given.
namespace orv::SQLiteFailure {

// True when `code`, the result of a call on `db`, says that the disk holding
// the database is full (or the user's share of it is used up).
bool isDiskFull(sqlite3* db, int code);

// The detail for the failed call: the disk-full words when the disk of an
// on-disk database is full, otherwise `otherwise`.
std::string detail(sqlite3* db, int code, std::string otherwise);

}  // namespace orv::SQLiteFailure
