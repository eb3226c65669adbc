/*
 * Words a remaining time by rounding its minutes to a step that grows with the length, then
 * splitting them into hours and minutes.
 */
#include "controller/time_left.h"

#include <cmath>
#include <cstdint>

namespace orv::TimeLeft {

std::string phrase(double seconds) {
  const double minutes = seconds / 60.0;
  if (minutes < 1) return "less than a minute left";
  double step = 60;
  if (minutes < 10) {
    step = 1;
  } else if (minutes < 60) {
    step = 5;
  } else if (minutes < 600) {
    step = 10;
  }
  const auto rounded = static_cast<std::int64_t>(std::round(minutes / step) * step);
  // The rounded value decides: 58 minutes at a step of 5 become 60 and read "about 1 hr left".
  if (rounded >= 60) {
    const std::int64_t hours = rounded / 60;
    const std::int64_t rest = rounded % 60;
    if (rest != 0) {
      return "about " + std::to_string(hours) + " hr " + std::to_string(rest) + " min left";
    }
    return "about " + std::to_string(hours) + " hr left";
  }
  return "about " + std::to_string(rounded) + " min left";
}

}  // namespace orv::TimeLeft
