#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Debug trace files: switched on by an environment variable whose value is a
// file path; one tab-separated line per event.
namespace orv::TraceFile {

// The path named by `variable`, absent when the variable is unset or empty.
std::optional<std::string> path(const char* variable);

// A field with backslash, tab, line feed and carriage return written as "\\",
// "\t", "\n" and "\r", so that no value can add a field or a line.
std::string escapeField(std::string_view value);

// Seconds since 1970 with one decimal, the leading field of time-stamped lines.
std::string timeField(double secondsSince1970);

// Appends the fields, escaped and joined by tabs, and a line feed to the file
// at `path`. The file is opened for appending and created (mode 0600) when
// missing; an existing file is never truncated or replaced. The line goes out
// in one write, so lines of concurrent writers do not interleave. Returns
// false when the file could not be opened or written; callers ignore it.
bool appendLine(const std::string& path, const std::vector<std::string>& fields);

// When `variable` names a file: appends a line made of the time field of
// `secondsSince1970` followed by `fields`. Does nothing when it is unset.
void append(const char* variable, double secondsSince1970, const std::vector<std::string>& fields);

}  // namespace orv::TraceFile
