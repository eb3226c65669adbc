/*
 * Words the status line for waiting songs and stamps the lines of the cut-off trace.
 */
#include "pipeline/connection_wait.h"

#include "support/clock.h"
#include "support/numbers.h"
#include "support/trace_file.h"

namespace orv::ConnectionWait {

std::string statusLine(Kind kind, std::int64_t songs, std::string_view localeName) {
  // Noun and verb change together, and exactly 1 takes the singular; zero is worded as a plural.
  const std::string count =
      songs == 1 ? std::string("1 song is waiting")
                 : numbers::formatForDisplay(songs, localeName) + " songs are waiting";
  switch (kind) {
    case Kind::offline:
      return "No internet connection.  " + count +
             " and will be identified automatically once you're back online.  Nothing was "
             "changed.";
    case Kind::unreachable:
      break;
  }
  return "Can't reach the music database.  " + count +
         " and will be tried again automatically every 30 seconds.  Nothing was changed.";
}

void logCutOff(std::string_view line) {
  logCutOff(line, Clock::system().now());
}

void logCutOff(std::string_view line, double now) {
  // Trace times count from 1970 while the clock counts from 2001, so a `now` of 0 is written as
  // 978307200.
  TraceFile::append(cutOffTraceVariable, now + kSecondsFrom1970To2001, {std::string(line)});
}

}  // namespace orv::ConnectionWait
