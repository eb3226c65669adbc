#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "web/url_error.h"

// What the system says about a missing connection: the kind of problem a
// failure stands for, the status line shown while songs wait, and the cut-off
// trace of the run's retries and holds and of the review controller's waits.
namespace orv::ConnectionWait {

// The kind of connection problem a song waits out.
enum class Kind {
  offline,      // the machine has no usable internet connection
  unreachable,  // the machine is connected, but the service did not answer
};

// The kind a transfer failure stands for: not connected, data not allowed and
// roaming off mean offline; every other code means unreachable.
inline Kind kind(UrlErrorCode code) {
  switch (code) {
    case UrlErrorCode::notConnectedToInternet:
    case UrlErrorCode::dataNotAllowed:
    case UrlErrorCode::internationalRoamingOff:
      return Kind::offline;
    default:
      return Kind::unreachable;
  }
}

// The kind as above, except that a machine the system reports offline is
// offline whatever the code: an offline Linux machine makes libcurl fail with
// "cannot find host", which alone would read as an unreachable database.
inline Kind kind(UrlErrorCode code, bool systemOnline) {
  return systemOnline ? kind(code) : Kind::offline;
}

// The status line while `songs` songs wait for the connection. Counts use
// the locale's integer format with digit grouping; an empty locale name means
// the user's locale.
std::string statusLine(Kind kind, std::int64_t songs, std::string_view localeName = {});

// The environment variable naming the cut-off trace file.
inline constexpr const char* cutOffTraceVariable = "OV_CUTOFF_LOG";

// Appends the time (seconds since 1970, one decimal), a tab and `line` to the
// cut-off trace file when OV_CUTOFF_LOG names one. Each line goes out in one
// appending write, so lines of the run's workers and of the review controller
// never interleave. A missing file is created; a missing folder is not, and
// then nothing is written. Never fails.
void logCutOff(std::string_view line);
// The same with the time given, in seconds since 2001 (the clocks' base).
void logCutOff(std::string_view line, double now);

}  // namespace orv::ConnectionWait
