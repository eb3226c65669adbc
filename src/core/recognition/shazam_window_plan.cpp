/*
 * Spreads the listening windows evenly over a song, with their number growing by the started
 * minute up to the cap.
 */
#include "recognition/shazam_window_plan.h"

#include <algorithm>
#include <cmath>

namespace orv::ShazamWindowPlan {

std::vector<double> offsets(double t) {
  if (!(t > 0)) return {};
  if (t <= windowSeconds) return {0};
  // One window per started minute, at most four.
  const double k = std::floor(t / 60) + 1;
  const int n = static_cast<int>(std::clamp(k, 1.0, static_cast<double>(maxWindows)));
  const double last = t - windowSeconds;
  const double first = std::min(last, latestFirstStart);
  if (k < 2) return {first};
  std::vector<double> out;
  // A song of 200 s gets starts at 15, 73, 131 and 189; n is at least 2 here, so the divisor is
  // never zero.
  for (int i = 0; i < n; ++i) out.push_back(first + i * (last - first) / (n - 1));
  return out;
}

}  // namespace orv::ShazamWindowPlan
