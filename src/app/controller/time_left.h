#pragma once

#include <string>

// The rounded time-left phrase of the identification status line.
namespace orv::TimeLeft {

// "less than a minute left", "about 5 min left", "about 1 hr 10 min left":
// under 10 minutes rounded to the minute, under an hour to 5 minutes, under
// 10 hours to 10 minutes, else to the hour (halves away from zero). Asked
// only for finite, non-negative seconds.
std::string phrase(double seconds);

}  // namespace orv::TimeLeft
