#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct sqlite3_stmt;

namespace orv {

// One prepared SQL statement: bind, step, read columns, release. A refused
// bind is remembered and reported by the next step, which then does not run.
class Statement {
 public:
  enum class ColumnType { integer, real, text, blob, null };

  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameter indexes are 1-based; an absent value binds SQL NULL.
  void bind(int index, const std::optional<std::string>& value);
  void bind(int index, const std::optional<std::int64_t>& value);
  void bind(int index, const std::optional<double>& value);
  void bind(int index, const std::optional<std::vector<std::uint8_t>>& value);
  // A null pointer binds SQL NULL.
  void bind(int index, const char* value) {
    if (!value) return bindNull(index);
    bind(index, std::optional<std::string>(value));
  }
  void bind(int index, std::int64_t value) { bind(index, std::optional<std::int64_t>(value)); }
  void bind(int index, double value) { bind(index, std::optional<double>(value)); }
  void bindNull(int index);

  // True when a row is ready, false when the statement is done. Raises
  // OrvellionError::journalUnavailable on a refused bind or a failed step.
  bool step();

  // Column readers for the current row; indexes are 0-based.
  ColumnType columnType(int index) const;
  bool isNull(int index) const { return columnType(index) == ColumnType::null; }
  std::int64_t int64(int index) const;
  double real(int index) const;
  std::string text(int index) const;
  // Absent for NULL; otherwise the bytes (empty for a zero-length blob).
  std::optional<std::vector<std::uint8_t>> blob(int index) const;
  std::optional<std::string> optionalText(int index) const;
  std::optional<std::int64_t> optionalInt64(int index) const;
  std::optional<double> optionalReal(int index) const;

  // The first refused bind: (parameter index, SQLite result code).
  const std::optional<std::pair<int, int>>& firstBindFailure() const { return firstBindFailure_; }

 private:
  friend class SQLiteDB;
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  void noteBind(int index, int code);

  sqlite3_stmt* stmt_;
  std::optional<std::pair<int, int>> firstBindFailure_;
};

}  // namespace orv
