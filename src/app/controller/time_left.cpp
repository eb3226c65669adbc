#include "controller/time_left.h"

#include <cmath>
#include <cstdint>

#include "support/numbers.h"

namespace orv::TimeLeft {

std::string phrase(double seconds) {
  const double minutes = seconds / 60.0;
  if (minutes < 1.0) return "less than a minute left";
  double step = 60.0;
  if (minutes < 10.0) {
    step = 1.0;
  } else if (minutes < 60.0) {
    step = 5.0;
  } else if (minutes < 600.0) {
    step = 10.0;
  }
  const auto rounded = static_cast<std::int64_t>(std::round(minutes / step) * step);
  if (rounded >= 60) {
    const std::int64_t hours = rounded / 60;
    const std::int64_t rest = rounded % 60;
    if (rest != 0) {
      return "about " + numbers::format(hours) + " hr " + numbers::format(rest) + " min left";
    }
    return "about " + numbers::format(hours) + " hr left";
  }
  return "about " + numbers::format(rounded) + " min left";
}

}  // namespace orv::TimeLeft
