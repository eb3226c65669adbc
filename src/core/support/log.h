#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace orv {

// The unified log: lines "com.xvq.orvellion[category] level: message" on
// standard error. Tests install a sink of their own to read what was logged.
namespace Log {

enum class Level { Default, Error };

struct Record {
  Level level;
  std::string category;
  std::string message;
};

using Sink = std::function<void(const Record&)>;

void info(std::string_view category, std::string_view message);   // default level
void error(std::string_view category, std::string_view message);  // error level
void write(Level level, std::string_view category, std::string_view message);

// Replaces the sink; an empty function restores standard error. Returns the
// previous sink.
Sink setSink(Sink sink);

// The line as written to standard error.
std::string formatLine(const Record& record);

}  // namespace Log
}  // namespace orv
