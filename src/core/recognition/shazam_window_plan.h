#pragma once

#include <vector>

// Where in a song the recogniser listens: up to four windows of 11 seconds,
// the first at most 15 seconds in, the last ending with the song.
namespace orv::ShazamWindowPlan {

inline constexpr double windowSeconds = 11;
inline constexpr int maxWindows = 4;
inline constexpr double latestFirstStart = 15;

// The start offsets in seconds for a playing time of `totalSeconds`.
std::vector<double> offsets(double totalSeconds);

}  // namespace orv::ShazamWindowPlan
