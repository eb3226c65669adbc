/*
 * Wraps a prepared SQLite statement that it alone owns and finalises. Values are bound first, then
 * step moves from row to row, and the column readers copy out of the current row. The bind calls
 * return nothing: their result codes pass through noteBind, and step raises the first refusal.
 */
#include "undo/sqlite_statement.h"

#include <sqlite3.h>

#include "support/numbers.h"
#include "support/orvellion_error.h"
#include "undo/sqlite_db.h"
#include "undo/sqlite_failure.h"

namespace orv {

// The source is left with a null pointer, which its destructor skips, so the statement is
// finalised once.
Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)),
      firstBindFailure_(std::move(other.firstBindFailure_)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  // Without this test, assigning an object to itself would finalise its statement and then keep
  // the dead pointer.
  if (this != &other) {
    if (stmt_) sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
    firstBindFailure_ = std::move(other.firstBindFailure_);
  }
  return *this;
}

Statement::~Statement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

void Statement::noteBind(int index, int code) {
  // A later good bind does not clear the record, so step goes on throwing. Binding index 5 where
  // the SQL has four parameters records (5, 25), 25 being SQLITE_RANGE.
  if (code != SQLITE_OK && !firstBindFailure_) firstBindFailure_ = std::make_pair(index, code);
}

void Statement::bind(int index, const std::optional<std::string>& value) {
  if (!value) return bindNull(index);
  // SQLite copies the text during the call, so the value may be a temporary, as in the overload
  // for a C string.
  noteBind(index, sqlite3_bind_text(stmt_, index, value->c_str(), -1, SQLiteDB::transient));
}

void Statement::bind(int index, const std::optional<std::int64_t>& value) {
  if (!value) return bindNull(index);
  noteBind(index, sqlite3_bind_int64(stmt_, index, *value));
}

void Statement::bind(int index, const std::optional<double>& value) {
  if (!value) return bindNull(index);
  noteBind(index, sqlite3_bind_double(stmt_, index, *value));
}

void Statement::bind(int index, const std::optional<std::vector<std::uint8_t>>& value) {
  if (!value) return bindNull(index);
  // An empty vector may have a null data pointer, which SQLite would bind as NULL. A blob of
  // length zero keeps empty apart from absent.
  if (value->empty()) {
    noteBind(index, sqlite3_bind_zeroblob(stmt_, index, 0));
    return;
  }
  noteBind(index,
           sqlite3_bind_blob64(stmt_, index, value->data(), value->size(), SQLiteDB::transient));
}

void Statement::bindNull(int index) {
  noteBind(index, sqlite3_bind_null(stmt_, index));
}

bool Statement::step() {
  // Checked before SQLite runs anything: a refused parameter would otherwise keep its earlier
  // value or NULL, and a write could store that.
  if (firstBindFailure_) {
    throw OrvellionError::journalUnavailable(
        "bind failed at parameter " + numbers::format(std::int64_t{firstBindFailure_->first}) +
        " (SQLite code " + numbers::format(std::int64_t{firstBindFailure_->second}) + ")");
  }
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The connection is asked of the statement, which keeps no link to its SQLiteDB.
  throw OrvellionError::journalUnavailable(SQLiteFailure::detail(
      sqlite3_db_handle(stmt_), rc, "step failed (" + numbers::format(std::int64_t{rc}) + ")"));
}

Statement::ColumnType Statement::columnType(int index) const {
  switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_INTEGER:
      return ColumnType::integer;
    case SQLITE_FLOAT:
      return ColumnType::real;
    case SQLITE_TEXT:
      return ColumnType::text;
    case SQLITE_BLOB:
      return ColumnType::blob;
    default:
      return ColumnType::null;
  }
}

std::int64_t Statement::int64(int index) const {
  return sqlite3_column_int64(stmt_, index);
}

double Statement::real(int index) const {
  return sqlite3_column_double(stmt_, index);
}

std::string Statement::text(int index) const {
  const unsigned char* data = sqlite3_column_text(stmt_, index);
  // The size is asked after the text, since sqlite3_column_text may convert the value: the integer
  // 42 becomes "42", of size 2.
  int size = sqlite3_column_bytes(stmt_, index);
  if (!data || size <= 0) return {};
  return std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
}

std::optional<std::vector<std::uint8_t>> Statement::blob(int index) const {
  // SQLite gives a null pointer for a zero-length blob as well as for NULL, so the column type has
  // to decide.
  if (isNull(index)) return std::nullopt;
  const void* data = sqlite3_column_blob(stmt_, index);
  int size = sqlite3_column_bytes(stmt_, index);
  if (!data || size <= 0) return std::vector<std::uint8_t>{};
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // Copied, because SQLite's buffer does not outlive the next step.
  return std::vector<std::uint8_t>(bytes, bytes + size);
}

std::optional<std::string> Statement::optionalText(int index) const {
  // The type is read before the value, as a conversion can make it unreliable. The plain readers
  // cannot show NULL: they give an empty text, 0 or 0.0.
  if (isNull(index)) return std::nullopt;
  return text(index);
}

std::optional<std::int64_t> Statement::optionalInt64(int index) const {
  if (isNull(index)) return std::nullopt;
  return int64(index);
}

std::optional<double> Statement::optionalReal(int index) const {
  if (isNull(index)) return std::nullopt;
  return real(index);
}

}  // namespace orv
