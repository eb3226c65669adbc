#pragma once

#include <string>

// The rounded remaining time of a long piece of work, as the status line
// words it.
namespace orv::TimeLeft {

// "less than a minute left" under a minute; otherwise the minutes rounded
// (halves away from zero) to a step of 1 under 10 minutes, 5 under 60, 10
// under 600 and 60 above, worded "about 7 min left", "about 1 hr 10 min
// left" or "about 2 hr left". Asked only for finite, non-negative seconds.
std::string phrase(double seconds);

}  // namespace orv::TimeLeft
