/*
 * Writes one escaped, tab-separated line per event to a file named by an environment variable.
 * append looks the variable up on each call, puts the time field first and hands the fields to
 * appendLine, which escapes, joins, opens, writes and closes. No descriptor or path is kept
 * between calls, and append discards the result of appendLine.
 */
#include "support/trace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "support/numbers.h"

namespace orv::TraceFile {

std::optional<std::string> path(const char* variable) {
  const char* value = std::getenv(variable);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

std::string escapeField(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      // The backslash is escaped as well, so a value holding a backslash and the letter t stays
      // distinct from one holding a tab.
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string timeField(double secondsSince1970) {
  return numbers::formatFixed(secondsSince1970, 1);
}

bool appendLine(const std::string& path, const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) line.push_back('\t');
    line += escapeField(fields[i]);
  }
  line.push_back('\n');
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  ssize_t written;
  // Only an interrupted write that wrote nothing is repeated. A short count is not continued; it
  // makes the result false.
  do {
    written = ::write(fd, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  ::close(fd);
  return written == static_cast<ssize_t>(line.size());
}

void append(const char* variable, double secondsSince1970, const std::vector<std::string>& fields) {
  std::optional<std::string> target = path(variable);
  if (!target) return;
  std::vector<std::string> all;
  all.reserve(fields.size() + 1);
  all.push_back(timeField(secondsSince1970));
  all.insert(all.end(), fields.begin(), fields.end());
  appendLine(*target, all);
}

}  // namespace orv::TraceFile
