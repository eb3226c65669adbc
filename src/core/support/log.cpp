/*
 * Builds log records and passes each to the installed sink, or writes it as one line to standard
 * error when there is none. info() and error() both go through write(), and the sink shared by all
 * threads is touched only under sinkMutex().
 */
#include "support/log.h"

#include <unistd.h>

#include <mutex>

namespace orv::Log {
namespace {

std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}

Sink& currentSink() {
  static Sink sink;
  return sink;
}

}  // namespace

std::string formatLine(const Record& record) {
  std::string line = "com.xvq.orvellion[";
  line += record.category;
  line += "] ";
  line += record.level == Level::Error ? "error" : "default";
  line += ": ";
  line += record.message;
  return line;
}

void write(Level level, std::string_view category, std::string_view message) {
  Record record{level, std::string(category), std::string(message)};
  // The sink is copied under the lock but called outside it, so it may itself log or call
  // setSink() without a deadlock.
  Sink sink;
  {
    std::lock_guard lock(sinkMutex());
    sink = currentSink();
  }
  if (sink) {
    sink(record);
    return;
  }
  std::string line = formatLine(record);
  line.push_back('\n');
  // One write per line so that lines of several threads never interleave.
  ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
  (void)ignored;
}

void info(std::string_view category, std::string_view message) {
  write(Level::Default, category, message);
}

void error(std::string_view category, std::string_view message) {
  write(Level::Error, category, message);
}

Sink setSink(Sink sink) {
  std::lock_guard lock(sinkMutex());
  Sink previous = std::move(currentSink());
  currentSink() = std::move(sink);
  return previous;
}

}  // namespace orv::Log
